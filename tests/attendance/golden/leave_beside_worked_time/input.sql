-- F8: 08:00-12:00 and 13:00-17:00 with the thresholds the shift window presets (valid start up to
-- 08:05, late to 08:55; early before 11:55, absent before 11:30; the break split at 12:30; the
-- afternoon the same an hour later, ending 17:00). FX: the same, flexible, 480 minutes required.
-- Every start and end required.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H01','H01','D01',1), ('H02','H02','D01',1), ('H03','H03','D01',1), ('H04','H04','D01',1), ('H05','H05','D01',1), ('H06','H06','D01',1), ('H07','H07','D01',1), ('H08','H08','D01',1), ('H09','H09','D01',1), ('H10','H10','D01',1), ('H11','H11','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1,
  StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2, EndCheck2, TotalTime, FlexibleShift, FlexibleTime) VALUES
  ('F8', 'Eight to five', '08:00', '12:00', '06:50', '12:30', '08:05', '08:55', '11:55', '11:30', 1, 1, '13:00', '17:00', '12:30', '19:10', '13:05', '13:55', '16:55', '16:30', 1, 1, 480, 0, 0),
  ('FX', 'Eight to five, flexible', '08:00', '12:00', '06:50', '12:30', '08:05', '08:55', '11:55', '11:30', 1, 1, '13:00', '17:00', '12:30', '19:10', '13:05', '13:55', '16:55', '16:30', 1, 1, 480, 1, 480);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H01',2024,3,'F8'), ('H02',2024,3,'F8'), ('H03',2024,3,'F8'),
  ('H04',2024,3,'F8'), ('H05',2024,3,'F8'), ('H06',2024,3,'F8'), ('H07',2024,3,'F8'), ('H08',2024,3,'FX'), ('H09',2024,3,'FX'),
  ('H10',2024,3,'FX'), ('H11',2024,3,'FX');
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm) VALUES
  ('H01','2024-03-05','SL','08:00','09:00',60,'Doctor',1),
  ('H02','2024-03-05','SL','16:00','17:00',60,'Doctor',1),
  ('H03','2024-03-05','SL','08:00','10:00',120,'Doctor',1),
  ('H04','2024-03-05','SL','16:00','17:00',60,'Doctor',1),
  ('H05','2024-03-05','SL','08:00','09:00',60,'Doctor',1), ('H05','2024-03-05','SH','09:00','10:00',60,'Errand',1),
  ('H06','2024-03-05','SL','07:00','08:10',10,'Doctor',1),
  ('H07','2024-03-05','SH','12:00','17:00',240,'Errand',1),
  ('H08','2024-03-05','SL','16:00','17:00',60,'Doctor',1),
  ('H09','2024-03-05','SL','08:00','09:00',60,'Doctor',1),
  ('H10','2024-03-05','SL','08:00','10:00',120,'Doctor',1);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H01','2024-03-05','10:00:00',1,1,11), ('H01','2024-03-05','17:00:00',1,1,12),
  ('H02','2024-03-05','08:00:00',1,1,11), ('H02','2024-03-05','12:00:00',1,1,12), ('H02','2024-03-05','13:00:00',1,1,11), ('H02','2024-03-05','15:00:00',1,1,12),
  ('H03','2024-03-05','10:00:00',1,1,11), ('H03','2024-03-05','12:00:00',1,1,12), ('H03','2024-03-05','13:00:00',1,1,11), ('H03','2024-03-05','17:00:00',1,1,12),
  ('H04','2024-03-05','08:00:00',1,1,11), ('H04','2024-03-05','12:00:00',1,1,12), ('H04','2024-03-05','13:00:00',1,1,11), ('H04','2024-03-05','15:57:00',1,1,12),
  ('H05','2024-03-05','10:30:00',1,1,11), ('H05','2024-03-05','12:00:00',1,1,12), ('H05','2024-03-05','13:00:00',1,1,11), ('H05','2024-03-05','17:00:00',1,1,12),
  ('H06','2024-03-05','08:20:00',1,1,11), ('H06','2024-03-05','12:00:00',1,1,12), ('H06','2024-03-05','13:00:00',1,1,11), ('H06','2024-03-05','17:00:00',1,1,12),
  ('H07','2024-03-05','08:00:00',1,1,11), ('H07','2024-03-05','10:00:00',1,1,12),
  ('H08','2024-03-05','08:00:00',1,1,11), ('H08','2024-03-05','12:00:00',1,1,12),
  ('H09','2024-03-05','10:00:00',1,1,11), ('H09','2024-03-05','17:00:00',1,1,12),
  ('H10','2024-03-05','10:00:00',1,1,11), ('H10','2024-03-05','12:00:00',1,1,12), ('H10','2024-03-05','13:00:00',1,1,11), ('H10','2024-03-05','17:00:00',1,1,12),
  ('H11','2024-03-05','10:00:00',1,1,11), ('H11','2024-03-05','17:00:00',1,1,12);
