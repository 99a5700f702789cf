-- Night shift N1 22:00-06:00 on the last day of February and on 1 March; February's row holds
-- "XX" for the 29th (analysed before, no punch then).
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('N1', 'Night', '22:00', '06:00', '21:00', '07:00', '22:05', '23:00', '05:55', '05:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day29) VALUES ('H1',2024,2,'N1');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day1) VALUES ('H1',2024,3,'N1');
INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day28, Day29) VALUES ('H1',2024,2,'VVVVVV','XX');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H1','2024-03-01','06:10:00',1,1,12);
