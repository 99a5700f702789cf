-- A1 08:00-17:00 and B1 14:00-22:00; both holders are arranged A1 but work B1's hours.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D02',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES
  ('A1', 'Early', '08:00', '17:00', '07:00', '18:00', '08:15', '09:00', '16:45', '16:00', 1, 1),
  ('B1', 'Late', '14:00', '22:00', '13:00', '23:00', '14:15', '15:00', '21:45', '21:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'A1'), ('H2',2024,3,'A1');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-05','13:55:00',1,1,11), ('H1','2024-03-05','22:05:00',1,1,12),
  ('H2','2024-03-05','13:55:00',1,1,11), ('H2','2024-03-05','22:05:00',1,1,12);
