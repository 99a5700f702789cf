-- Work on days without a shift, whose holders' rules make such work overtime (JJ, unit 30):
-- stretches punched with double taps, a stretch shorter than the unit, a pass in without a pass
-- out, a day after a night whose morning punch ends the night, and a day after a day whose
-- early overtime is the holder's last record before it. H4's rule keeps such work no overtime.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1), ('H3','C','D01',1), ('H4','D','D01',1);
INSERT INTO AttendRule (HolderNo, OtNoArrange) VALUES ('H1', 1), ('H2', 1), ('H3', 1), ('H4', 0);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, OtEar, OtEarTime, OtEarType) VALUES
  ('D3', 'Day', '08:00', '17:00', '06:00', '19:00', '08:05', '09:00', '16:55', '16:00', 1, 1, 1, 30, 'AJ'),
  ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 0, 0, '');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day9, Day10, Day11, Day12, Day13, Day14) VALUES
  ('H1',2024,3,'','','','','',''), ('H2',2024,3,'','','','','N1',''), ('H3',2024,3,'D3','','','','',''),
  ('H4',2024,3,'','','','','','');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-09','07:58:10',1,1,11), ('H1','2024-03-09','07:59:40',1,1,11), ('H1','2024-03-09','12:00:05',1,1,12),
  ('H1','2024-03-09','13:00:00',1,1,11), ('H1','2024-03-09','16:00:30',1,1,12), ('H1','2024-03-09','16:02:00',1,1,12),
  ('H1','2024-03-10','09:00:00',1,1,11), ('H1','2024-03-10','12:00:00',1,1,12), ('H1','2024-03-10','13:00:00',1,1,11),
  ('H1','2024-03-10','18:00:00',1,1,12),
  ('H1','2024-03-11','06:30:00',1,1,11), ('H1','2024-03-11','09:00:00',1,1,12), ('H1','2024-03-11','09:40:00',1,1,11),
  ('H1','2024-03-11','12:10:00',1,1,12), ('H1','2024-03-11','13:05:00',1,1,11), ('H1','2024-03-11','13:06:00',1,1,11),
  ('H1','2024-03-11','17:45:00',1,1,12), ('H1','2024-03-11','19:00:00',1,1,11),
  ('H1','2024-03-12','08:00:00',1,1,11), ('H1','2024-03-12','08:20:00',1,1,12), ('H1','2024-03-12','09:00:00',1,1,11),
  ('H1','2024-03-12','10:00:00',1,1,12),
  ('H2','2024-03-13','21:55:00',1,1,11), ('H2','2024-03-14','06:03:00',1,1,12), ('H2','2024-03-14','10:00:00',1,1,11),
  ('H2','2024-03-14','14:00:00',1,1,12),
  ('H3','2024-03-09','07:10:00',1,1,11), ('H3','2024-03-09','17:05:00',1,1,12),
  ('H3','2024-03-10','08:00:00',1,1,11), ('H3','2024-03-10','11:00:00',1,1,12),
  ('H4','2024-03-10','08:00:00',1,1,11), ('H4','2024-03-10','12:00:00',1,1,12);
