-- N9: 09:00-18:00 in one section, every start and end required, arranged on the 11th to the
-- 13th of March. H1 leaves the company after the 13th; H2 works in his department D01, H3 in D02.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Leaver','D01',1), ('H2','Colleague','D01',1),
  ('H3','Office','D02',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime)
  VALUES ('N9', 'Nine to six', '09:00', '18:00', '07:50', '20:10', '09:05', '09:55', '17:55', '17:30', 1, 1, 540);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day11, Day12, Day13) VALUES ('H1',2024,3,'N9','N9','N9'), ('H2',2024,3,'N9','N9','N9'),
  ('H3',2024,3,'N9','N9','N9');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-12','09:20:00',1,1,11), ('H1','2024-03-12','18:05:00',1,1,12), ('H1','2024-03-13','08:55:00',1,1,11),
  ('H1','2024-03-13','18:02:00',1,1,12),
  ('H2','2024-03-11','08:50:00',1,1,11), ('H2','2024-03-11','18:01:00',1,1,12), ('H2','2024-03-12','09:30:00',1,1,11),
  ('H2','2024-03-12','18:03:00',1,1,12), ('H2','2024-03-13','08:58:00',1,1,11),
  ('H3','2024-03-11','08:57:00',1,1,11), ('H3','2024-03-11','18:04:00',1,1,12), ('H3','2024-03-12','08:59:00',1,1,11),
  ('H3','2024-03-12','18:00:00',1,1,12), ('H3','2024-03-13','09:10:00',1,1,11), ('H3','2024-03-13','18:00:00',1,1,12);
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm) VALUES
  ('H1','2024-03-11','SL','09:00','18:00',540,'Doctor',1);
