-- N8: 22:00-06:00 with the thresholds the shift window presets (valid start from 20:50, late after
-- 22:05, absent after 22:55; early before 05:55, absent before 05:30; valid end up to 08:10). NA:
-- the same with work after office hours (overtime past ten minutes). E16: 16:00-00:00 (valid end up
-- to 02:10). 01: the General Shift. Every start and end required.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','H1','D01',1), ('H2','H2','D01',1), ('H3','H3','D01',1), ('H4','H4','D01',1), ('H5','H5','D01',1), ('H6','H6','D01',1), ('H7','H7','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime, OtLast, OtLastTime, OtLastType) VALUES
  ('N8', 'Night', '22:00', '06:00', '20:50', '08:10', '22:05', '22:55', '05:55', '05:30', 1, 1, 480, 0, 0, ''),
  ('NA', 'Night with overtime', '22:00', '06:00', '20:50', '08:10', '22:05', '22:55', '05:55', '05:30', 1, 1, 480, 1, 10, 'AJ'),
  ('E16', 'Evening', '16:00', '00:00', '14:50', '02:10', '16:05', '16:55', '23:55', '23:30', 1, 1, 480, 0, 0, '');
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1,
  StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2, EndCheck2, TotalTime)
  VALUES ('01', 'General Shift', '08:00', '12:00', '07:30', '12:30', '08:15', '08:30', '11:30', '11:15', 1, 1, '13:00', '17:30', '12:30', '18:00', '13:15', '13:30', '17:15', '17:00', 1, 1, 510);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day24, Day25) VALUES ('H1',2024,3,'N8','N8'), ('H2',2024,3,'N8','N8'),
  ('H3',2024,3,'NA',''), ('H4',2024,3,'E16','E16'), ('H5',2024,3,'01',''), ('H6',2024,3,'N8',''),
  ('H7',2024,3,'NA','');
-- H1 and H2 arrive 40 minutes late on the 24th and leave at 08:04 the next morning; H2 is 30
-- minutes late on the 25th too. H3 the same night as H1, its automatic overtime 06:00-08:04
-- confirmed; H7 the same, its overtime confirmed once the analysis proposed it. H4 works the evening of the 24th without punching in and leaves at 01:00.
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-24','22:40:00',1,1,11), ('H1','2024-03-25','08:04:00',1,1,12),
  ('H1','2024-03-25','21:55:00',1,1,11), ('H1','2024-03-26','06:05:00',1,1,12),
  ('H2','2024-03-24','22:40:00',1,1,11), ('H2','2024-03-25','06:05:00',1,1,12),
  ('H2','2024-03-25','22:30:00',1,1,11), ('H2','2024-03-26','08:04:00',1,1,12),
  ('H3','2024-03-24','22:40:00',1,1,11), ('H3','2024-03-25','08:04:00',1,1,12),
  ('H4','2024-03-25','01:00:00',1,1,12),
  ('H4','2024-03-25','15:55:00',1,1,11), ('H4','2024-03-26','00:05:00',1,1,12),
  ('H5','2024-03-24','08:20:00',1,1,11), ('H5','2024-03-24','12:02:00',1,1,12), ('H5','2024-03-24','12:58:00',1,1,11),
  ('H5','2024-03-24','19:35:00',1,1,12),
  ('H6','2024-03-25','08:04:00',1,1,12),
  ('H7','2024-03-24','22:40:00',1,1,11), ('H7','2024-03-25','08:04:00',1,1,12);
INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm) VALUES
  ('H1','2024-03-24','AJ','06:00','08:00',120,'Machine fault',1),
  ('H2','2024-03-25','AJ','06:00','08:00',120,'Machine fault',1),
  ('H3','2024-03-24','AJ','06:00','08:04',124,'Auto overtime after work',1),
  ('H4','2024-03-24','AJ','00:00','01:00',60,'Stocktaking',1),
  ('H5','2024-03-24','AJ','17:30','19:30',120,'Stocktaking',1),
  ('H6','2024-03-24','AJ','06:00','08:00',120,'Machine fault',1);
