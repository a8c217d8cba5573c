-- The issuing system's database as Tarpon reads it: schemas BPe (tickets, transactions with the
-- tax authority, events, access keys), Pakto (sales messages) and bilhetagem (the default
-- database: sections, localities, states, sales items).
-- Needs a server started with lower_case_table_names=1: the statements write BPe and BPE.
-- No foreign keys: the loader truncates and bulk-loads every table independently.

CREATE DATABASE IF NOT EXISTS BPe CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE IF NOT EXISTS Pakto CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE IF NOT EXISTS bilhetagem CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;

-- ---------------------------------------------------------------------------------------------
USE BPe;

CREATE TABLE IF NOT EXISTS UF (
  Id            INT NOT NULL AUTO_INCREMENT,
  CodigoIBGE    TINYINT UNSIGNED NOT NULL,
  Sigla         CHAR(2) NOT NULL,
  Nome          VARCHAR(40) NOT NULL,
  PaisRegiao_Id INT NULL,
  PRIMARY KEY (Id),
  UNIQUE KEY UK_UF_CodigoIBGE (CodigoIBGE),
  UNIQUE KEY UK_UF_Sigla (Sigla)
) ENGINE=InnoDB;

-- The parts of a 44-character access key. CNPJ is text since the alphanumeric CNPJ (letters in
-- its first 12 characters), but a numeric CNPJ is still written as the number it was, so one
-- that begins with zero is stored (and read back) with 13 digits.
CREATE TABLE IF NOT EXISTS ChaveAcesso (
  Id              INT NOT NULL AUTO_INCREMENT,
  IBGEUF          TINYINT UNSIGNED NOT NULL,
  AnoMes          CHAR(4) NOT NULL,                      -- AAMM of the emission
  CNPJ            VARCHAR(14) NOT NULL,
  Modelo          CHAR(2) NOT NULL DEFAULT '63',
  Serie           SMALLINT UNSIGNED NOT NULL DEFAULT 1,
  Numero          INT UNSIGNED NOT NULL,
  TipoEmissao     TINYINT UNSIGNED NOT NULL DEFAULT 1,
  CodigoNumerico  INT UNSIGNED NOT NULL DEFAULT 0,       -- cBP, 8 digits
  DataHoraCriacao DATETIME NULL,
  PRIMARY KEY (Id),
  UNIQUE KEY UK_ChaveAcesso_Numero (CNPJ, IBGEUF, Modelo, Serie, Numero),
  KEY IX_ChaveAcesso_IBGEUF (IBGEUF)
) ENGINE=InnoDB;

-- Every message sent to the tax authority: Tipo 'BPE' for a ticket, 'EVENTO' for an event;
-- Sucesso 1 when accepted.
CREATE TABLE IF NOT EXISTS Transacao (
  Id                INT NOT NULL AUTO_INCREMENT,
  ChaveAcesso_Id    INT NULL,
  Tipo              VARCHAR(10) NOT NULL,
  Sucesso           TINYINT(1) NOT NULL DEFAULT 0,
  DataHora          DATETIME NULL,
  CodigoStatus      SMALLINT UNSIGNED NULL,              -- cStat of the answer
  Motivo            VARCHAR(255) NULL,                   -- xMotivo of the answer
  Mensagem          LONGTEXT NULL,
  RetornoWebService LONGTEXT NULL,
  PRIMARY KEY (Id),
  KEY IX_Transacao_ChaveAcesso (ChaveAcesso_Id, Tipo, Sucesso),
  KEY IX_Transacao_DataHora (DataHora)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS BPe (
  Id                  INT NOT NULL AUTO_INCREMENT,
  ChaveAcesso_Id      INT NOT NULL,
  Transacao_Id        INT NULL,                          -- the accepted 'BPE' transaction
  DataHoraEmissao     DATETIME NOT NULL,
  DataHoraEmbarque    DATETIME NULL,
  Situacao            VARCHAR(20) NOT NULL DEFAULT 'AUTORIZADO',
  TipoSubstituicao    TINYINT UNSIGNED NULL,             -- tpSub when issued as a replacement
  BPESubstituido_Id   INT NULL,                          -- BPe.Id of the ticket it replaced
  Protocolo           VARCHAR(15) NULL,                  -- nProt of the authorisation
  Poltrona            SMALLINT UNSIGNED NULL,
  PRIMARY KEY (Id),
  KEY IX_BPe_DataHoraEmissao (DataHoraEmissao),
  KEY IX_BPe_DataHoraEmbarque (DataHoraEmbarque),
  KEY IX_BPe_ChaveAcesso (ChaveAcesso_Id),
  KEY IX_BPe_Transacao (Transacao_Id),
  KEY IX_BPe_BPESubstituido (BPESubstituido_Id),
  KEY IX_BPe_Situacao (Situacao, DataHoraEmissao)
) ENGINE=InnoDB;

-- Accepted events of a ticket: TipoEvento 'CANCELAMENTO', 'NAO_EMBARQUE' or 'ALTERACAO_POLTRONA'.
CREATE TABLE IF NOT EXISTS Evento (
  Id               INT NOT NULL AUTO_INCREMENT,
  ChaveAcesso_Id   INT NOT NULL,
  Transacao_Id     INT NULL,
  TipoEvento       VARCHAR(20) NOT NULL,
  DataHoraRegistro DATETIME NOT NULL,
  Sequencia        TINYINT UNSIGNED NOT NULL DEFAULT 1,  -- nSeqEvento
  Protocolo        VARCHAR(15) NULL,
  Justificativa    VARCHAR(255) NULL,
  PRIMARY KEY (Id),
  KEY IX_Evento_ChaveAcesso (ChaveAcesso_Id, TipoEvento, DataHoraRegistro),
  KEY IX_Evento_Registro (DataHoraRegistro, TipoEvento),
  KEY IX_Evento_Transacao (Transacao_Id)
) ENGINE=InnoDB;

DROP FUNCTION IF EXISTS ChaveAcessoMontar;
DELIMITER //
-- cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) nBP(9) tpEmis(1) cBP(8) cDV(1); the check digit is
-- modulo 11 over the first 43 characters, each worth its ASCII code minus 48 (a digit its
-- value, a letter of an alphanumeric CNPJ 17 to 42), with weights 2..9 repeating from the
-- right, written out as one expression (a WHILE loop costs five times as much per call, and
-- reports call this once or twice per row). DETERMINISTIC lets the optimizer look up VendaItemBPe.ChaveAcesso by index
-- when a statement joins on this function.
CREATE FUNCTION ChaveAcessoMontar(pChaveAcesso_Id INT) RETURNS CHAR(44) CHARSET utf8mb4
  DETERMINISTIC
  READS SQL DATA
  SQL SECURITY DEFINER
BEGIN
  DECLARE vChave CHAR(43) CHARSET utf8mb4 DEFAULT NULL;
  DECLARE vResto INT;

  SELECT CONCAT(LPAD(IBGEUF, 2, '0'), LPAD(AnoMes, 4, '0'), LPAD(CNPJ, 14, '0'), LPAD(Modelo, 2, '0'),
                LPAD(Serie, 3, '0'), LPAD(Numero, 9, '0'), TipoEmissao, LPAD(CodigoNumerico, 8, '0'))
    INTO vChave
    FROM BPe.ChaveAcesso
   WHERE Id = pChaveAcesso_Id;
  IF vChave IS NULL OR CHAR_LENGTH(vChave) <> 43 THEN
    RETURN NULL;
  END IF;

  SET vResto = (
    (ASCII(SUBSTRING(vChave, 1, 1)) - 48) * 4 + (ASCII(SUBSTRING(vChave, 2, 1)) - 48) * 3 + (ASCII(SUBSTRING(vChave, 3, 1)) - 48) * 2 +
    (ASCII(SUBSTRING(vChave, 4, 1)) - 48) * 9 + (ASCII(SUBSTRING(vChave, 5, 1)) - 48) * 8 + (ASCII(SUBSTRING(vChave, 6, 1)) - 48) * 7 +
    (ASCII(SUBSTRING(vChave, 7, 1)) - 48) * 6 + (ASCII(SUBSTRING(vChave, 8, 1)) - 48) * 5 + (ASCII(SUBSTRING(vChave, 9, 1)) - 48) * 4 +
    (ASCII(SUBSTRING(vChave, 10, 1)) - 48) * 3 + (ASCII(SUBSTRING(vChave, 11, 1)) - 48) * 2 + (ASCII(SUBSTRING(vChave, 12, 1)) - 48) * 9 +
    (ASCII(SUBSTRING(vChave, 13, 1)) - 48) * 8 + (ASCII(SUBSTRING(vChave, 14, 1)) - 48) * 7 + (ASCII(SUBSTRING(vChave, 15, 1)) - 48) * 6 +
    (ASCII(SUBSTRING(vChave, 16, 1)) - 48) * 5 + (ASCII(SUBSTRING(vChave, 17, 1)) - 48) * 4 + (ASCII(SUBSTRING(vChave, 18, 1)) - 48) * 3 +
    (ASCII(SUBSTRING(vChave, 19, 1)) - 48) * 2 + (ASCII(SUBSTRING(vChave, 20, 1)) - 48) * 9 + (ASCII(SUBSTRING(vChave, 21, 1)) - 48) * 8 +
    (ASCII(SUBSTRING(vChave, 22, 1)) - 48) * 7 + (ASCII(SUBSTRING(vChave, 23, 1)) - 48) * 6 + (ASCII(SUBSTRING(vChave, 24, 1)) - 48) * 5 +
    (ASCII(SUBSTRING(vChave, 25, 1)) - 48) * 4 + (ASCII(SUBSTRING(vChave, 26, 1)) - 48) * 3 + (ASCII(SUBSTRING(vChave, 27, 1)) - 48) * 2 +
    (ASCII(SUBSTRING(vChave, 28, 1)) - 48) * 9 + (ASCII(SUBSTRING(vChave, 29, 1)) - 48) * 8 + (ASCII(SUBSTRING(vChave, 30, 1)) - 48) * 7 +
    (ASCII(SUBSTRING(vChave, 31, 1)) - 48) * 6 + (ASCII(SUBSTRING(vChave, 32, 1)) - 48) * 5 + (ASCII(SUBSTRING(vChave, 33, 1)) - 48) * 4 +
    (ASCII(SUBSTRING(vChave, 34, 1)) - 48) * 3 + (ASCII(SUBSTRING(vChave, 35, 1)) - 48) * 2 + (ASCII(SUBSTRING(vChave, 36, 1)) - 48) * 9 +
    (ASCII(SUBSTRING(vChave, 37, 1)) - 48) * 8 + (ASCII(SUBSTRING(vChave, 38, 1)) - 48) * 7 + (ASCII(SUBSTRING(vChave, 39, 1)) - 48) * 6 +
    (ASCII(SUBSTRING(vChave, 40, 1)) - 48) * 5 + (ASCII(SUBSTRING(vChave, 41, 1)) - 48) * 4 + (ASCII(SUBSTRING(vChave, 42, 1)) - 48) * 3 +
    (ASCII(SUBSTRING(vChave, 43, 1)) - 48) * 2) MOD 11;
  RETURN CONCAT(vChave, IF(vResto < 2, 0, 11 - vResto));
END //
DELIMITER ;

-- ---------------------------------------------------------------------------------------------
USE Pakto;

-- One sale (ticket item) as the sales system sends it.
CREATE TABLE IF NOT EXISTS MSGPA50 (
  Id             INT NOT NULL AUTO_INCREMENT,
  CodAgExt       VARCHAR(4) NOT NULL,                    -- issuing agency (Seccionamento.Codigo)
  CodOrig        VARCHAR(4) NOT NULL,                    -- origin section
  CodDes         VARCHAR(4) NOT NULL,                    -- destination section
  DataHoraVenda  DATETIME NULL,
  DataHoraViagem DATETIME NULL,
  Poltrona       SMALLINT UNSIGNED NULL,
  Valor          DECIMAL(10,2) NULL,
  PRIMARY KEY (Id),
  KEY IX_MSGPA50_CodAgExt (CodAgExt),
  KEY IX_MSGPA50_DataHoraVenda (DataHoraVenda)
) ENGINE=InnoDB;

-- ---------------------------------------------------------------------------------------------
USE bilhetagem;

CREATE TABLE IF NOT EXISTS Pais (
  Id          INT NOT NULL AUTO_INCREMENT,
  Nome        VARCHAR(60) NOT NULL,
  CodigoBacen SMALLINT UNSIGNED NULL,
  PRIMARY KEY (Id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS PaisRegiao (
  Id      INT NOT NULL AUTO_INCREMENT,
  Pais_Id INT NULL,
  Nome    VARCHAR(60) NOT NULL,
  PRIMARY KEY (Id),
  KEY IX_PaisRegiao_Pais (Pais_Id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS UF (
  Id            INT NOT NULL AUTO_INCREMENT,
  CodigoIBGE    TINYINT UNSIGNED NOT NULL,
  Sigla         CHAR(2) NOT NULL,
  Nome          VARCHAR(40) NOT NULL,
  PaisRegiao_Id INT NULL,
  PRIMARY KEY (Id),
  UNIQUE KEY UK_UF_CodigoIBGE (CodigoIBGE),
  UNIQUE KEY UK_UF_Sigla (Sigla),
  KEY IX_UF_PaisRegiao (PaisRegiao_Id)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS Localidade (
  Id         INT NOT NULL AUTO_INCREMENT,
  Nome       VARCHAR(60) NOT NULL,
  UF_Id      INT NULL,
  CodigoIBGE INT UNSIGNED NULL,                          -- municipality code, 7 digits
  PRIMARY KEY (Id),
  KEY IX_Localidade_UF (UF_Id),
  KEY IX_Localidade_Nome (Nome)
) ENGINE=InnoDB;

CREATE TABLE IF NOT EXISTS Pessoa (
  Id           INT NOT NULL AUTO_INCREMENT,
  Nome         VARCHAR(100) NOT NULL,
  NomeFantasia VARCHAR(60) NULL,
  CNPJCPF      VARCHAR(14) NULL,
  Tipo         CHAR(1) NOT NULL DEFAULT 'J',             -- J company, F person
  PRIMARY KEY (Id),
  KEY IX_Pessoa_CNPJCPF (CNPJCPF)
) ENGINE=InnoDB;

-- Sections: bus stations, stops and agencies that sales name as origin, destination and
-- issuing agency.
CREATE TABLE IF NOT EXISTS Seccionamento (
  Id              INT NOT NULL AUTO_INCREMENT,
  Codigo          VARCHAR(4) NOT NULL,
  Nome            VARCHAR(80) NOT NULL,
  Tipo            VARCHAR(20) NULL,
  Localidade_Id   INT NULL,
  Pessoa_Id       INT NULL,
  CEEM            INT NULL,
  CEEMResponsavel INT NULL,
  PRIMARY KEY (Id),
  UNIQUE KEY UK_Seccionamento_Codigo (Codigo),
  KEY IX_Seccionamento_Nome (Nome),
  KEY IX_Seccionamento_Localidade (Localidade_Id),
  KEY IX_Seccionamento_Pessoa (Pessoa_Id)
) ENGINE=InnoDB;

-- Links a sale to the BP-e issued for it by the 44-digit access key.
CREATE TABLE IF NOT EXISTS VendaItemBPe (
  Id               INT NOT NULL AUTO_INCREMENT,
  MSGPA50_Id       INT NOT NULL,
  ChaveAcesso      VARCHAR(44) NOT NULL,
  DataHoraInclusao DATETIME NULL,
  PRIMARY KEY (Id),
  KEY IX_VendaItemBPe_ChaveAcesso (ChaveAcesso),
  KEY IX_VendaItemBPe_MSGPA50 (MSGPA50_Id)
) ENGINE=InnoDB;
