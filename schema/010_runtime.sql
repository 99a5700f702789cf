-- Key row of the QZ string encoding: eight 3-digit groups, read at every start.
CREATE TABLE QZKey (
  KeyName VARCHAR(20) NOT NULL COLLATE NOCASE PRIMARY KEY,
  KeyData VARCHAR(50) NOT NULL DEFAULT ''
);
INSERT INTO QZKey (KeyName, KeyData) VALUES ('QZKey', '173052219086144037250118');
