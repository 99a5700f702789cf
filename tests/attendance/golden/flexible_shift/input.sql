-- F1: 08:00-12:00 and 13:00-17:30, flexible, 480 minutes needed, no punch required.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1), ('H3','C','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1,
  StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, FlexibleShift, FlexibleTime, TotalTime)
  VALUES ('F1', 'Flexible', '08:00', '12:00', '07:00', '12:30', '10:00', '11:00', '11:30', '11:00', '13:00', '17:30', '12:30', '20:00', '13:15', '13:30', '16:00', '15:00', 1, 480, 510);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'F1'), ('H2',2024,3,'F1'), ('H3',2024,3,'F1');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-05','08:10:00',1,1,11), ('H1','2024-03-05','16:40:00',1,1,12),
  ('H2','2024-03-05','09:00:00',1,1,11),
  ('H3','2024-03-05','07:30:00',1,1,11), ('H3','2024-03-05','16:45:00',1,1,12);
