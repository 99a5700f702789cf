-- Leave and overtime records of one holder-day each. Only confirmed rows (Confirm 1) count in
-- the analysis; the analysis appends unconfirmed automatic rows.
CREATE TABLE LeaveData (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  HolderNo VARCHAR(20) NOT NULL DEFAULT '' COLLATE NOCASE,
  LeaveDate DATE,
  AttendNo VARCHAR(10) NOT NULL DEFAULT '' COLLATE NOCASE,
  FromTime VARCHAR(5) DEFAULT '',
  ToTime VARCHAR(5) DEFAULT '',
  Unit DOUBLE NOT NULL DEFAULT 1,
  CountRatio DOUBLE NOT NULL DEFAULT 1,
  TotalTime INTEGER NOT NULL DEFAULT 0,
  Reason VARCHAR(255) DEFAULT '',
  CreatIOData SMALLINT NOT NULL DEFAULT 0,
  DeviceNo VARCHAR(10) DEFAULT '0',
  DoorNo VARCHAR(10) DEFAULT '0',
  Confirm SMALLINT NOT NULL DEFAULT 0,
  DelMark SMALLINT NOT NULL DEFAULT 0,
  -- 1 on a row the analysis wrote: while unconfirmed, every analysis of its day replaces it.
  AutoMark SMALLINT NOT NULL DEFAULT 0,
  -- The IOData row (DataNo) that the confirmation of a leave with CreatIOData 1 wrote, 0 when it
  -- wrote none; taking the confirmation back removes this punch alone. NULL while unconfirmed,
  -- and for leave confirmed before the column was kept.
  PunchDataNo INTEGER
);
CREATE INDEX LeaveData_Date ON LeaveData (LeaveDate, HolderNo);
CREATE INDEX LeaveData_Holder ON LeaveData (HolderNo, LeaveDate);

CREATE TABLE OverTimeData (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  HolderNo VARCHAR(20) NOT NULL DEFAULT '' COLLATE NOCASE,
  OverTimeDate DATE,
  AttendNo VARCHAR(10) NOT NULL DEFAULT '' COLLATE NOCASE,
  FromTime VARCHAR(5) DEFAULT '',
  ToTime VARCHAR(5) DEFAULT '',
  Unit DOUBLE NOT NULL DEFAULT 1,
  CountRatio DOUBLE NOT NULL DEFAULT 1,
  TotalTime INTEGER NOT NULL DEFAULT 0,
  Reason VARCHAR(255) DEFAULT '',
  BecomePatch SMALLINT NOT NULL DEFAULT 0,
  PatchRatio DOUBLE NOT NULL DEFAULT 1,
  PatchTime DOUBLE NOT NULL DEFAULT 0,
  MealTimes INTEGER NOT NULL DEFAULT 0,
  MealPeriod INTEGER NOT NULL DEFAULT 0,
  Confirm SMALLINT NOT NULL DEFAULT 0,
  DelMark SMALLINT NOT NULL DEFAULT 0,
  -- The patch-holiday minutes its confirmation credited to AttendRule.BatchHoliday; taking the
  -- confirmation back withdraws exactly these.
  CreditedTime INTEGER NOT NULL DEFAULT 0,
  -- 1 on a row the analysis wrote: while unconfirmed, every analysis of its day replaces it.
  AutoMark SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX OverTimeData_Date ON OverTimeData (OverTimeDate, HolderNo);
CREATE INDEX OverTimeData_Holder ON OverTimeData (HolderNo, OverTimeDate);
