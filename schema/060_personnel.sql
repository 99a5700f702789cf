-- Personnel: card holders, departments (a tree through UnderNo), occupation titles and types.
CREATE TABLE HolderData (
  HolderNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  HolderName VARCHAR(40) NOT NULL DEFAULT '',
  Birthday DATE,
  DepartmentNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  TitleNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  TypeNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  Photo BLOB,
  ShowText VARCHAR(20) DEFAULT '',
  Definable1 VARCHAR(20) DEFAULT '',
  Definable2 VARCHAR(20) DEFAULT '',
  Email VARCHAR(30) DEFAULT '',
  StartDate DATE,
  ExpiredDate DATE,
  Description VARCHAR(40) DEFAULT '',
  PIN VARCHAR(10) DEFAULT '',
  PunchCard SMALLINT NOT NULL DEFAULT 1,
  CheckMark SMALLINT NOT NULL DEFAULT 0,
  Enabled SMALLINT NOT NULL DEFAULT 1
);
CREATE INDEX HolderData_Department ON HolderData (DepartmentNo);
-- The reference tests before a title or type is deleted.
CREATE INDEX HolderData_Title ON HolderData (TitleNo);
CREATE INDEX HolderData_Type ON HolderData (TypeNo);

CREATE TABLE DepartmentData (
  DepartmentNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  DepartmentName VARCHAR(20) NOT NULL DEFAULT '',
  Description VARCHAR(40) DEFAULT '',
  UnderNo VARCHAR(20) DEFAULT '' COLLATE NOCASE
);
-- Sub-departments of a department (tree, delete refusal).
CREATE INDEX DepartmentData_Under ON DepartmentData (UnderNo);

CREATE TABLE OccupationTitle (
  TitleNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  TitleName VARCHAR(20) NOT NULL DEFAULT '',
  Description VARCHAR(40) DEFAULT ''
);

CREATE TABLE OccupationType (
  TypeNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  TypeName VARCHAR(20) NOT NULL DEFAULT '',
  Description VARCHAR(40) DEFAULT '',
  PicNoV VARCHAR(20) DEFAULT '',
  PicNoH VARCHAR(20) DEFAULT ''
);

-- Background pictures of card labels, chosen per occupation type (PicNoV, PicNoH).
CREATE TABLE CardPicture (
  PicNo VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  PicName VARCHAR(20) NOT NULL DEFAULT '',
  Description VARCHAR(40) DEFAULT '',
  GBPhoto BLOB
);
