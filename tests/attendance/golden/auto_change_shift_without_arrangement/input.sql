-- H1 and H2 have no arrangement row for March; their rule turns punches on days without a
-- shift into overtime JJ, so each punched day reads "RM" and is a candidate for a change of
-- shift. D1 09:00-12:00 takes a first punch at 09:00 (valid start 08:30-09:05).
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1);
INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H1', 1), ('H2', 1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES
  ('D1', 'Morning', '09:00', '12:00', '08:30', '13:00', '09:05', '10:00', '11:55', '11:00', 1, 1);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-04','09:00:00',1,1,11), ('H1','2024-03-04','12:00:00',1,1,12),
  ('H1','2024-03-05','09:00:00',1,1,11), ('H1','2024-03-05','12:00:00',1,1,12),
  ('H2','2024-03-04','09:00:00',1,1,11), ('H2','2024-03-04','12:00:00',1,1,12),
  ('H2','2024-03-05','09:00:00',1,1,11), ('H2','2024-03-05','12:00:00',1,1,12),
  ('H2','2024-03-06','09:00:00',1,1,11), ('H2','2024-03-06','12:00:00',1,1,12);
