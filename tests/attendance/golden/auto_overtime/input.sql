-- D3 08:00-17:30 with automatic overtime more than 30 minutes before the start (AJ) and more
-- than 5 minutes after the end (OT, ratio 1.5). H2's rule turns punches on days without a shift
-- into overtime JJ. H3 starts just after the start and leaves just before the end.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO AttendType (AttendNo, AttendName, AttendIndex, AttendGroup, AttendUnit, CountRatio) VALUES ('OT', 'Paid overtime', 23, 1, 1, 1.5);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1), ('H3','C','D01',1);
INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H1', 0), ('H2', 1), ('H3', 0);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, OtEar, OtEarTime, OtEarType, OtLast, OtLastTime, OtLastType) VALUES
  ('D3', 'Day', '08:00', '17:30', '07:00', '19:00', '08:15', '08:30', '17:15', '17:00', 1, 1, 1, 30, 'AJ', 1, 5, 'OT');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5, Day6) VALUES ('H1',2024,3,'D3',''), ('H2',2024,3,'',''), ('H3',2024,3,'D3','');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-05','07:10:00',1,1,11), ('H1','2024-03-05','17:40:00',1,1,12), ('H1','2024-03-05','17:55:00',1,1,12),
  ('H2','2024-03-06','09:00:00',1,1,11), ('H2','2024-03-06','12:00:00',1,1,12), ('H2','2024-03-06','13:00:00',1,1,11), ('H2','2024-03-06','18:00:00',1,1,12),
  ('H3','2024-03-05','08:03:00',1,1,11), ('H3','2024-03-05','17:20:00',1,1,12);
