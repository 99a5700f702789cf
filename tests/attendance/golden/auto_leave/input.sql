-- D2 08:00-12:00 and 13:00-17:30 with automatic sick leave (SL) for missing attendance.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Absent','D01',1), ('H2','Afternoon only','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1,
  StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2, EndCheck2, TotalTime, AutoLeave, AutoLeaveType)
  VALUES ('D2', 'Day', '08:00', '12:00', '07:30', '12:30', '08:15', '08:30', '11:30', '11:15', 1, 1, '13:00', '17:30', '12:30', '18:00', '13:15', '13:30', '17:15', '17:00', 1, 1, 510, 1, 'SL');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'D2'), ('H2',2024,3,'D2');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H2','2024-03-05','12:55:00',1,1,11), ('H2','2024-03-05','17:35:00',1,1,12);
