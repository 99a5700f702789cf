-- N1 22:00-06:00 (valid start 21:00-22:05, late to 23:00, early from 05:00, valid end 05:55-07:00);
-- N2 23:30-07:30 with the late window running past midnight; M0 00:00-08:00 starting at midnight.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1), ('H3','C','D01',1), ('H4','D','D01',1), ('H5','E','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES
  ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1),
  ('N2', 'Late night', '23:30', '07:30', '23:00', '08:00', '23:50', '00:30', '07:25', '06:30', 1, 1),
  ('M0', 'Midnight', '00:00', '08:00', '23:30', '08:30', '00:10', '00:30', '07:50', '07:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day10, Day11) VALUES ('H1',2024,3,'N1',''), ('H2',2024,3,'N1','N1'), ('H3',2024,3,'N2','N2'), ('H4',2024,3,'M0','M0'), ('H5',2024,3,'N1','');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-10','21:50:00',1,1,11), ('H1','2024-03-11','06:10:00',1,1,12),
  ('H2','2024-03-10','21:50:00',1,1,11), ('H2','2024-03-11','06:10:00',1,1,12),
  ('H3','2024-03-11','00:10:00',1,1,11),
  ('H4','2024-03-10','23:40:00',1,1,11), ('H4','2024-03-11','08:05:00',1,1,12),
  ('H5','2024-03-10','21:50:00',1,1,11), ('H5','2024-03-11','05:30:00',1,1,12);
