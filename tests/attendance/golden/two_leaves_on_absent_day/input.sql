-- N9: 09:00-18:00 in one section. NA: the same with automatic sick leave (SL) for missing
-- attendance. 01: the General Shift, 08:00-12:00 and 13:00-17:30. Every start and end required;
-- nobody punched on the 5th.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Morning and evening','D01',1),
  ('H2','Morning, evening and overtime','D01',1), ('H3','Automatic leave between','D01',1), ('H4','General Shift','D01',1),
  ('H5','Leave end to end','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime, AutoLeave, AutoLeaveType)
  VALUES ('N9', 'Nine to six', '09:00', '18:00', '07:50', '20:10', '09:05', '09:55', '17:55', '17:30', 1, 1, 540, 0, ''),
         ('NA', 'Nine to six with leave', '09:00', '18:00', '07:50', '20:10', '09:05', '09:55', '17:55', '17:30', 1, 1, 540, 1, 'SL');
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1,
  StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2, EndCheck2, TotalTime)
  VALUES ('01', 'General Shift', '08:00', '12:00', '07:30', '12:30', '08:15', '08:30', '11:30', '11:15', 1, 1, '13:00', '17:30', '12:30', '18:00', '13:15', '13:30', '17:15', '17:00', 1, 1, 510);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'N9'), ('H2',2024,3,'N9'), ('H3',2024,3,'NA'), ('H4',2024,3,'01'), ('H5',2024,3,'N9');
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm) VALUES
  ('H1','2024-03-05','SL','09:00','11:00',120,'Doctor',1), ('H1','2024-03-05','SL','16:00','18:00',120,'Doctor',1),
  ('H2','2024-03-05','SL','09:00','11:00',120,'Doctor',1), ('H2','2024-03-05','SL','16:00','18:00',120,'Doctor',1),
  ('H3','2024-03-05','SL','09:00','11:00',120,'Doctor',1), ('H3','2024-03-05','SL','16:00','18:00',120,'Doctor',1),
  ('H4','2024-03-05','SL','08:00','12:00',240,'Doctor',1), ('H4','2024-03-05','SL','15:00','17:30',150,'Doctor',1),
  ('H5','2024-03-05','SL','09:00','13:00',240,'Doctor',1), ('H5','2024-03-05','SH','13:00','18:00',300,'Holiday',1);
INSERT INTO OverTimeData (HolderNo, OverTimeDate, AttendNo, FromTime, ToTime, TotalTime, Confirm) VALUES
  ('H2','2024-03-05','AJ','18:00','20:00',120,1);
