-- N9: 09:00-18:00 in one section. D2: 08:00-12:00 and 13:00-17:30. D3: D2 with automatic sick
-- leave (SL) for missing attendance. Every start and end required.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','Morning leave','D01',1), ('H2','Midday leave','D01',1),
  ('H3','Morning of two sections','D01',1), ('H4','Whole day','D01',1), ('H5','Absent','D01',1), ('H6','Automatic leave','D01',1), ('H7','Worked the rest','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1, TotalTime)
  VALUES ('N9', 'Nine to six', '09:00', '18:00', '07:50', '20:10', '09:05', '09:55', '17:55', '17:30', 1, 1, 540);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1,
  StartTime2, EndTime2, EffectiveStartTime2, EffectiveEndTime2, LaterLate2, LaterAbsent2, AdvanceEarly2, AdvanceAbsent2, StartCheck2, EndCheck2, TotalTime, AutoLeave, AutoLeaveType)
  VALUES ('D2', 'Day', '08:00', '12:00', '07:30', '12:30', '08:15', '08:30', '11:30', '11:15', 1, 1, '13:00', '17:30', '12:30', '18:00', '13:15', '13:30', '17:15', '17:00', 1, 1, 510, 0, ''),
         ('D3', 'Day with leave', '08:00', '12:00', '07:30', '12:30', '08:15', '08:30', '11:30', '11:15', 1, 1, '13:00', '17:30', '12:30', '18:00', '13:15', '13:30', '17:15', '17:00', 1, 1, 510, 1, 'SL');
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day5) VALUES ('H1',2024,3,'N9'), ('H2',2024,3,'N9'), ('H3',2024,3,'D2'), ('H4',2024,3,'D2'), ('H5',2024,3,'N9'),
  ('H6',2024,3,'D3'), ('H7',2024,3,'N9');
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus) VALUES ('H7','2024-03-05','11:00:00',1,1,11), ('H7','2024-03-05','18:05:00',1,1,12);
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm) VALUES
  ('H1','2024-03-05','SL','09:00','11:00',120,'Doctor',1),
  ('H2','2024-03-05','SL','11:00','13:00',120,'Doctor',1),
  ('H3','2024-03-05','SL','08:00','12:00',240,'Doctor',1),
  ('H4','2024-03-05','SH','08:00','17:30',510,'Holiday',1),
  ('H6','2024-03-05','SL','08:00','12:00',240,'Doctor',1),
  ('H7','2024-03-05','SL','09:00','11:00',120,'Doctor',1);
