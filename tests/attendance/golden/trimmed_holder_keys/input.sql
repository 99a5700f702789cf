-- Keys as a later import could store them: H1 with a trailing blank, in HolderData and in one
-- of its punches; H2 in a department stored with a trailing blank, its punch in lower case.
-- The rows the suite writes itself are trimmed (arrangements, leave, the queue, H1's
-- manual punches).
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1 ','A','D01',1), ('H2','B','D01 ',1), ('K1','C','D02',1);
INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H1', 1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('D1', 'Morning', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'D1'), ('H2',2024,3,'D1'), ('K1',2024,3,'D1');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES
  ('H1 ','2024-03-05','07:50:00',1,1,11,0), ('H1','2024-03-05','12:03:00',1,1,12,1),
  ('H1 ','2024-03-06','09:00:00',1,1,11,0), ('H1','2024-03-06','12:00:00',1,1,12,1),
  ('h2','2024-03-05','08:30:00',1,1,11,0),
  ('K1','2024-03-05','07:55:00',1,1,11,0);
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Confirm) VALUES ('H2', '2024-03-05', 'SH', '11:00', '12:00', 60, 1);
INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1', 2024, 3, 5), ('K1', 2024, 3, 5);
