-- Controllers, their ports, doors, inputs and outputs, the cards and the events they record.
-- IOData is the punch table of the suite. Card numbers are unsigned 32-bit values, kept in
-- DOUBLE columns so that MariaDB's signed INT does not cut them.
CREATE TABLE DevicePort (
  DevicePortNo INTEGER NOT NULL PRIMARY KEY,
  DevicePortName VARCHAR(50) DEFAULT '',
  DevicePortTypeNo INTEGER NOT NULL DEFAULT 0,
  DevicePortValue VARCHAR(100) DEFAULT '',
  Description VARCHAR(100) DEFAULT ''
);

CREATE TABLE DeviceUnit (
  DeviceNo INTEGER NOT NULL PRIMARY KEY,
  DeviceName VARCHAR(50) DEFAULT '',
  MapNo INTEGER NOT NULL DEFAULT 1,
  DeviceEnabled SMALLINT NOT NULL DEFAULT 1,
  DeviceID INTEGER NOT NULL DEFAULT 0,
  DeviceSERIAL VARCHAR(50) DEFAULT '',
  DeviceTypeNo INTEGER NOT NULL DEFAULT 0,
  DevicePortNo INTEGER NOT NULL DEFAULT 0,
  DeviceModeNo INTEGER NOT NULL DEFAULT 1,
  Description VARCHAR(100) DEFAULT '',
  ShowLeft INTEGER NOT NULL DEFAULT 0,
  ShowTop INTEGER NOT NULL DEFAULT 0,
  Site VARCHAR(50) DEFAULT '',
  APBGroupNo INTEGER NOT NULL DEFAULT 0,
  APBEvenMove INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE ModuleUnit (
  ModuleNo INTEGER NOT NULL PRIMARY KEY,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  ModuleID INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE DoorUnit (
  DoorNo INTEGER NOT NULL PRIMARY KEY,
  DoorName VARCHAR(80) DEFAULT '',
  MapNo INTEGER NOT NULL DEFAULT 1,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  DoorChannel INTEGER NOT NULL DEFAULT 0,
  EmergencyGroup VARCHAR(10),
  Activate SMALLINT NOT NULL DEFAULT 0,
  EntryArea VARCHAR(50) DEFAULT '',
  ExitArea VARCHAR(50) DEFAULT '',
  OnImage INTEGER NOT NULL DEFAULT 4,
  OffImage INTEGER NOT NULL DEFAULT 3,
  ShowLeft INTEGER NOT NULL DEFAULT 0,
  ShowTop INTEGER NOT NULL DEFAULT 0,
  Description VARCHAR(100) DEFAULT '',
  AttendanceSelect SMALLINT NOT NULL DEFAULT 0
);
CREATE INDEX DoorUnit_Channel ON DoorUnit (DeviceNo, DoorChannel);

CREATE TABLE DIUnit (
  DINo INTEGER NOT NULL PRIMARY KEY,
  DIName VARCHAR(80) DEFAULT '',
  MapNo INTEGER NOT NULL DEFAULT 1,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  DIChannel INTEGER NOT NULL DEFAULT 0,
  Activate SMALLINT NOT NULL DEFAULT 0,
  Site VARCHAR(50) DEFAULT '',
  OnImage INTEGER NOT NULL DEFAULT 1,
  OffImage INTEGER NOT NULL DEFAULT 1,
  ShowLeft INTEGER NOT NULL DEFAULT 0,
  ShowTop INTEGER NOT NULL DEFAULT 0,
  Description VARCHAR(100) DEFAULT ''
);
CREATE INDEX DIUnit_Channel ON DIUnit (DeviceNo, DIChannel);

CREATE TABLE DOUnit (
  DONo INTEGER NOT NULL PRIMARY KEY,
  DOName VARCHAR(80) DEFAULT '',
  MapNo INTEGER NOT NULL DEFAULT 1,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  DOChannel INTEGER NOT NULL DEFAULT 0,
  Activate SMALLINT NOT NULL DEFAULT 0,
  Site VARCHAR(50) DEFAULT '',
  OnImage INTEGER NOT NULL DEFAULT 1,
  OffImage INTEGER NOT NULL DEFAULT 1,
  ShowLeft INTEGER NOT NULL DEFAULT 0,
  ShowTop INTEGER NOT NULL DEFAULT 0,
  Description VARCHAR(100) DEFAULT ''
);

CREATE TABLE KM490Door (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  DoorNo INTEGER NOT NULL DEFAULT 0,
  APBLevel INTEGER NOT NULL DEFAULT 0,
  UNIQUE (DeviceNo, DoorNo)
);

CREATE TABLE CardData (
  CardNo DOUBLE NOT NULL PRIMARY KEY,
  CardID VARCHAR(16) DEFAULT '',
  HolderNo VARCHAR(20) COLLATE NOCASE,
  CardFlag SMALLINT NOT NULL DEFAULT 1,
  ExecAPB VARCHAR(1) DEFAULT ''
);
CREATE INDEX CardData_Holder ON CardData (HolderNo);

CREATE TABLE IOData (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  HolderNo VARCHAR(20) DEFAULT '' COLLATE NOCASE,
  CardNo DOUBLE,
  IODate DATE,
  IOTime VARCHAR(8) DEFAULT '',
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  DoorNo INTEGER NOT NULL DEFAULT 0,
  IOStatus INTEGER NOT NULL DEFAULT 0,
  No1 INTEGER,
  No2 INTEGER,
  No3 INTEGER,
  No4 INTEGER,
  ManualCard SMALLINT NOT NULL DEFAULT 0,
  Reason VARCHAR(255) DEFAULT ''
);
CREATE INDEX IOData_Holder ON IOData (HolderNo, IODate, IOTime);
CREATE INDEX IOData_Date ON IOData (IODate);

CREATE TABLE DIDOData (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  DoorNo INTEGER NOT NULL DEFAULT 0,
  DINo INTEGER NOT NULL DEFAULT 0,
  DONo INTEGER NOT NULL DEFAULT 0,
  IODate DATE,
  IOTime VARCHAR(8) DEFAULT '',
  IOStatus INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX DIDOData_Date ON DIDOData (IODate);

CREATE TABLE AlarmData (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  UserID VARCHAR(20) DEFAULT '',
  DoorNo INTEGER NOT NULL DEFAULT 0,
  No1 INTEGER NOT NULL DEFAULT 0,
  No2 INTEGER NOT NULL DEFAULT 0,
  No3 INTEGER NOT NULL DEFAULT 0,
  No4 INTEGER NOT NULL DEFAULT 0,
  IODate DATE,
  IOTime VARCHAR(8) DEFAULT '',
  IOStatus INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX AlarmData_Date ON AlarmData (IODate);

CREATE TABLE CommunicationError (
  DataNo INTEGER PRIMARY KEY AUTOINCREMENT,
  DeviceNo INTEGER NOT NULL DEFAULT 0,
  ModuleNo INTEGER NOT NULL DEFAULT 0,
  UserID VARCHAR(20) DEFAULT '',
  No1 INTEGER NOT NULL DEFAULT 0,
  No2 INTEGER NOT NULL DEFAULT 0,
  CommunicationDate DATE,
  CommunicationTime VARCHAR(8) DEFAULT '',
  CommunicationErrorStatus INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX CommunicationError_Date ON CommunicationError (CommunicationDate);

-- What the device library stored last from each controller, written in the transaction that
-- stores the event: the record's identity (a type-2 record's sequence number, else card, date,
-- time, door channel and event code), so that a record the controller delivers again (its
-- acknowledgement lost, or the program stopped between storing and acknowledging it) is
-- acknowledged without a second row.
CREATE TABLE DeviceEventMark (
  DeviceNo INTEGER NOT NULL PRIMARY KEY,
  EventKey VARCHAR(80) DEFAULT ''
);

-- The punches the device library stored (IOData rows) whose line of the IO data export file is
-- not known to be in its file: added in the transaction that stores the punch, and removed once
-- the line is written. Before a line is written, its file, the file's length at that moment
-- (-1: no write begun) and the line are noted here, so that a start after an abrupt end tells
-- from the file itself whether that punch's line reached it.
CREATE TABLE IODataExportLine (
  DataNo INTEGER NOT NULL PRIMARY KEY,
  ExportFile TEXT DEFAULT '',
  ExportOffset INTEGER NOT NULL DEFAULT -1,
  ExportLine TEXT DEFAULT ''
);
