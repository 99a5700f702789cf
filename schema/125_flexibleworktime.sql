-- Flexible working time: the counted punches and stage sums of each holder-day (three stages,
-- or six) and the worked minutes of each holder over a period. Several workstations compute at
-- once, so every row carries, after the columns the reports read, the key of the window whose
-- computation wrote it (SessionKey); each computation replaces only its own rows.
CREATE TABLE FlexibleWT (
  HolderNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  FDate DATE,
  AMS VARCHAR(6) DEFAULT '',
  AME VARCHAR(6) DEFAULT '',
  PMS VARCHAR(6) DEFAULT '',
  PME VARCHAR(6) DEFAULT '',
  OTS VARCHAR(6) DEFAULT '',
  OTE VARCHAR(6) DEFAULT '',
  SumAM VARCHAR(6) DEFAULT '',
  SumPM VARCHAR(6) DEFAULT '',
  SumOT VARCHAR(6) DEFAULT '',
  SumTotal VARCHAR(6) DEFAULT '',
  DayOfAWeek VARCHAR(10) DEFAULT '',
  SessionKey VARCHAR(40) NOT NULL DEFAULT ''
);
CREATE INDEX FlexibleWT_Session ON FlexibleWT (SessionKey, HolderNo, FDate);

CREATE TABLE FlexibleWTSix (
  HolderNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  FDate DATE,
  AMS VARCHAR(6) DEFAULT '',
  AME VARCHAR(6) DEFAULT '',
  AMS1 VARCHAR(6) DEFAULT '',
  AME1 VARCHAR(6) DEFAULT '',
  PMS VARCHAR(6) DEFAULT '',
  PME VARCHAR(6) DEFAULT '',
  PMS1 VARCHAR(6) DEFAULT '',
  PME1 VARCHAR(6) DEFAULT '',
  OTS VARCHAR(6) DEFAULT '',
  OTE VARCHAR(6) DEFAULT '',
  OTS1 VARCHAR(6) DEFAULT '',
  OTE1 VARCHAR(6) DEFAULT '',
  SumAM VARCHAR(6) DEFAULT '',
  SumPM VARCHAR(6) DEFAULT '',
  SumOT VARCHAR(6) DEFAULT '',
  SumTotal VARCHAR(6) DEFAULT '',
  SessionKey VARCHAR(40) NOT NULL DEFAULT ''
);
CREATE INDEX FlexibleWTSix_Session ON FlexibleWTSix (SessionKey, HolderNo, FDate);

CREATE TABLE FlexibleWTSum (
  HolderNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  StartDate DATE,
  EndDate DATE,
  SumTotal VARCHAR(10) DEFAULT '',
  SumHr VARCHAR(10) DEFAULT '',
  SumMin VARCHAR(10) DEFAULT '',
  SessionKey VARCHAR(40) NOT NULL DEFAULT ''
);
CREATE INDEX FlexibleWTSum_Session ON FlexibleWTSum (SessionKey, HolderNo);
