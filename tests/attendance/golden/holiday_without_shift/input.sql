-- The 10th is a holiday the week rule left without a shift; the holder came in anyway.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1);
INSERT INTO HolidayData (YearNo, MonthNo, DayNo, HolidayName) VALUES (2024, 3, 10, 'Spring');
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('D1', 'Morning', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day9, Day10) VALUES ('H1',2024,3,'D1','');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES
  ('H1','2024-03-09','07:50:00',1,1,11), ('H1','2024-03-09','12:03:00',1,1,12),
  ('H1','2024-03-10','09:00:00',1,1,11), ('H1','2024-03-10','11:00:00',1,1,12);
