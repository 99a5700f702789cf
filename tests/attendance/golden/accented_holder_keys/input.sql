-- Holder numbers that differ in an accent or in the case of a letter outside ASCII are
-- different holders: É1, é1 and E1, each in a department of its own (DÉ and Dé differ the same
-- way). é1 works the night of the 4th into the 5th's morning, is late on the 5th and has a
-- confirmed leave on the 6th; É1 works the 5th on time; E1 does not come. The 6th of é1 and
-- É1 is queued for re-analysis.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('DÉ', 'Works'), ('Dé', 'Office'), ('D03', 'Store');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('É1','Émile','DÉ',1), ('é1','Élodie','Dé',1), ('E1','Eric','D03',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES
  ('D1', 'Morning', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1),
  ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day4, Day5, Day6) VALUES ('É1',2024,3,'','D1','D1'), ('é1',2024,3,'N1','D1','D1'), ('E1',2024,3,'','D1','D1');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('é1','2024-03-04','21:50:00',1,1,11), ('é1','2024-03-05','06:10:00',1,1,12),
  ('É1','2024-03-05','07:50:00',1,1,11), ('É1','2024-03-05','12:03:00',1,1,12),
  ('é1','2024-03-05','08:30:00',1,1,11), ('é1','2024-03-05','12:00:00',1,1,12);
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Confirm) VALUES ('é1', '2024-03-06', 'SH', '08:00', '12:00', 240, 1);
INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('é1', 2024, 3, 6), ('É1', 2024, 3, 6);
