-- One-section shift 08:00-12:00: valid 07:00-08:05, late to 09:00, early from 11:00, valid end 11:55-13:00.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','On time','D01',1), ('H2','Late','D01',1), ('H3','Early','D01',1), ('H4','Early then back','D01',1), ('H5','Absent','D01',1), ('H6','Not punching','D01',0);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('D1', 'Morning', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'D1'), ('H2',2024,3,'D1'), ('H3',2024,3,'D1'), ('H4',2024,3,'D1'), ('H5',2024,3,'D1');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-05','07:50:00',1,1,11), ('H1','2024-03-05','12:03:00',1,1,12),
  ('H2','2024-03-05','08:30:00',1,1,11),
  ('H3','2024-03-05','07:50:00',1,1,11), ('H3','2024-03-05','11:30:00',1,1,12),
  ('H4','2024-03-05','07:50:00',1,1,11), ('H4','2024-03-05','11:30:00',1,1,12), ('H4','2024-03-05','12:01:00',1,1,12),
  ('H5','2024-03-05','10:00:00',1,2,11);
