-- Queued days: H1 on the 5th (a punch was added after the last analysis), H2 on the 5th, and a
-- row whose date does not exist.
INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('D01', 'Works'), ('D02', 'Office');
INSERT INTO DeviceUnit (DeviceNo, DeviceName) VALUES (1, 'Gate');
INSERT INTO DoorUnit (DoorNo, DoorName, DeviceNo, DoorChannel, AttendanceSelect) VALUES (1, 'Main', 1, 1, 1), (2, 'Store', 1, 2, 0);
INSERT INTO HolderData (HolderNo, HolderName, DepartmentNo, PunchCard) VALUES ('H1','A','D01',1), ('H2','B','D01',1);
INSERT INTO ShiftType (ShiftNo, ShiftName, StartTime1, EndTime1, EffectiveStartTime1, EffectiveEndTime1, LaterLate1, LaterAbsent1, AdvanceEarly1, AdvanceAbsent1, StartCheck1, EndCheck1) VALUES ('D1', 'Morning', '08:00', '12:00', '07:00', '13:00', '08:05', '09:00', '11:55', '11:00', 1, 1);
INSERT INTO ArrangeData (HolderNo, YearNo, MonthNo, Day4, Day5) VALUES ('H1',2024,3,'D1','D1'), ('H2',2024,3,'D1','D1');
INSERT INTO AttendResult (HolderNo, YearNo, MonthNo, Day4, Day5) VALUES ('H1',2024,3,'XX','XX'), ('H2',2024,3,'XX','XX');
INSERT INTO AbsentData (HolderNo, ArrangeDate, ArrangeTime, AttendNo, TotalTime) VALUES ('H1','2024-03-04','0','XX',240), ('H1','2024-03-05','0','XX',240), ('H2','2024-03-05','0','XX',240);
INSERT INTO IOData (HolderNo, IODate, IOTime, DeviceNo, DoorNo, IOStatus, ManualCard) VALUES
  ('H1','2024-03-05','07:50:00',1,1,11,1), ('H1','2024-03-05','12:03:00',1,1,12,1);
INSERT INTO LeaveData (HolderNo, LeaveDate, AttendNo, FromTime, ToTime, TotalTime, Reason, Confirm) VALUES ('H2','2024-03-05','SH','08:00','12:00',240,'Family',1);
INSERT INTO ReAnalyseData (HolderNo, YearNo, MonthNo, DayNo) VALUES ('H1',2024,3,5), ('H1',2024,2,30), ('H2',2024,3,5);
