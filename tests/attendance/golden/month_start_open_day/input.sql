-- Night shift N1 22:00-06:00 (late after 22:05, early from 05:00, valid end 05:55-07:00) on the
-- last day of February and on 1 March. February was analysed before the morning of 1 March: its
-- strings and absence rows of the 29th still wait for the end of the night; the punches of
-- 1 March end it. H6's night had no start punch, H7 came neither night.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1), ('H3','C','D01',1), ('H4','D','D01',1), ('H5','E','D01',1), ('H6','F','D01',1), ('H7','G','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day29) VALUES ('H1',2024,2,'N1'), ('H2',2024,2,'N1'), ('H3',2024,2,'N1'), ('H4',2024,2,'N1'), ('H5',2024,2,'N1'), ('H6',2024,2,'N1'), ('H7',2024,2,'N1');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2024,3,'N1'), ('H2',2024,3,'N1'), ('H3',2024,3,'N1'), ('H4',2024,3,'N1'), ('H5',2024,3,'N1'), ('H6',2024,3,'N1'), ('H7',2024,3,'N1');
INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day29) VALUES
  ('H1',2024,2,'NCVVNC                    '), ('H2',2024,2,'NCVVNC                    '),
  ('H3',2024,2,'NCVVNC                    '), ('H4',2024,2,'LALANC                    '),
  ('H5',2024,2,'LALANC                    '), ('H6',2024,2,'XX'), ('H7',2024,2,'XX');
INSERT INTO AbsentData (HolderNo, ArrangeDate, ArrangeTime, IODate, IOTime, AttendNo, TotalTime) VALUES
  ('H1','2024-02-29','06:00',NULL,'','NC',0), ('H2','2024-02-29','06:00',NULL,'','NC',0),
  ('H3','2024-02-29','06:00',NULL,'','NC',0), ('H4','2024-02-29','22:00','2024-02-29','22:30:00','LA',30),
  ('H4','2024-02-29','06:00',NULL,'','NC',0), ('H5','2024-02-29','22:00','2024-02-29','22:30:00','LA',30),
  ('H5','2024-02-29','06:00',NULL,'','NC',0), ('H6','2024-02-29','0',NULL,'','XX',480),
  ('H7','2024-02-29','0',NULL,'','XX',480);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-02-29','21:50:00',1,1,11), ('H2','2024-02-29','21:50:00',1,1,11), ('H3','2024-02-29','21:50:00',1,1,11),
  ('H4','2024-02-29','22:30:00',1,1,11), ('H5','2024-02-29','22:30:00',1,1,11),
  ('H1','2024-03-01','05:30:00',1,1,12), ('H2','2024-03-01','06:10:00',1,1,12), ('H3','2024-03-01','04:30:00',1,1,12),
  ('H4','2024-03-01','05:30:00',1,1,12), ('H5','2024-03-01','06:10:00',1,1,12), ('H6','2024-03-01','05:30:00',1,1,12);
