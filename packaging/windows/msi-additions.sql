-- What wixl (msitools 0.101) cannot write into ramulet.msi, added by
-- scripts/package-windows.sh with msibuild, one query a line after the
-- database's code page is set to UTF-8 (65001).
-- The Explorer verb's text, which the registry value [RamuletFolderVerb] takes.
INSERT INTO `Property` (`Property`, `Value`) VALUES ('RamuletFolderVerb', 'Ramulet で一覧を作成')
-- The install folder at the end of the user's PATH: '=' sets it on install,
-- '-' takes it out again on uninstall, [~] keeps what PATH held before.
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('UserPath', '=-PATH', '[~];[INSTALLDIR]', 'UserSettings')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
