-- Night shift N1 22:00-06:00 (valid start 21:00-22:05, valid end 05:55-07:00, sick leave for an
-- absent night) on the 10th and the 11th; the early shift E1 06:00-14:00 (valid start
-- 05:00-06:10) comes first in the trial of a change of shift.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime, AutoLeave, AutoLeaveType) VALUES
  ('E1', 'Early', '06:00', '14:00', '05:00', '15:00', '06:10', '07:00', '13:55', '13:00', 1, 1, 480, 0, ''),
  ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1, 480, 1, 'SL');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day10, Day11) VALUES ('H1',2024,3,'N1','N1'), ('H2',2024,3,'N1','N1');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-10','21:55:00',1,1,11), ('H1','2024-03-11','06:05:00',1,1,12),
  ('H2','2024-03-10','21:55:00',1,1,11), ('H2','2024-03-11','06:05:00',1,1,12), ('H2','2024-03-11','21:55:00',1,1,11);
