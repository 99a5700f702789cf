-- Night shift N1 22:00-06:00 (early from 05:00, valid end 05:55-07:00) on the last day of
-- February and on 1 March. February's strings of the 29th still wait for the end status; the
-- first punch of 1 March gives it. H7's night had no punch of its own.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1), ('H3','C','D01',1), ('H4','D','D01',1), ('H5','E','D01',1), ('H6','F','D01',1), ('H7','G','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day29) VALUES ('H1',2024,2,'N1'), ('H2',2024,2,'N1'), ('H3',2024,2,'N1'), ('H4',2024,2,'N1'), ('H5',2024,2,'N1'), ('H6',2024,2,'N1'), ('H7',2024,2,'N1');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2024,3,'N1'), ('H2',2024,3,'N1'), ('H3',2024,3,'N1'), ('H4',2024,3,'N1'), ('H5',2024,3,'N1'), ('H6',2024,3,'N1'), ('H7',2024,3,'N1');
INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day29) VALUES
  ('H1',2024,2,'NCNCNC                    '), ('H2',2024,2,'NCNCNC                    '),
  ('H3',2024,2,'NCNCNC                    '), ('H4',2024,2,'LALANC                    '),
  ('H5',2024,2,'LALANC                    '), ('H6',2024,2,'NCVVNC                    '),
  ('H7',2024,2,'XXNCNC                    ');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-01','05:30:00',1,1,12), ('H2','2024-03-01','06:10:00',1,1,12), ('H3','2024-03-01','04:30:00',1,1,12),
  ('H4','2024-03-01','05:30:00',1,1,12), ('H5','2024-03-01','06:10:00',1,1,12), ('H6','2024-03-01','05:30:00',1,1,12),
  ('H7','2024-03-01','05:30:00',1,1,12);
