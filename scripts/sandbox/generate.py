#!/usr/bin/env python3
"""Generates a bus carrier's month of BP-e for the sandbox database.

Writes one tab-separated file per table (LOAD DATA format: \\N for NULL, backslash escapes) and
load.sql, which empties every table and loads the files. The same --seed and --tickets give the
same bytes. Standard library only.

Every run starts with a fixed set of scenario tickets (replacements and cancellations inside and
across months, no-boarding and seat-change events, rejected transactions, NULL messages, a sale
without an agency, a ticket without a sale...) and fills the rest of --tickets with random
tickets around the base month (--month, default 2024-12): about 10% in the second half of the
month before, 78% in the month, 12% in the first half of the month after. A company with an
alphanumeric CNPJ adds a few tickets of its own in the base month, beyond --tickets. With
--ibscbs, a few tickets of March 2026 whose messages carry the IBS and CBS group come on top.
With --anomalias, a company of its own holds faults the month's check must find (and near cases
it must not), listed in summary.json under "anomalias"; the other rows stay byte for byte the same.

The messages follow the published BP-e 1.00 schema (element order, values of its lists), with a
signature of the right shape whose values are made up. Only what came after that schema departs
from it: the letters of an alphanumeric CNPJ and the IBS/CBS group.
"""

import argparse
import base64
import datetime as dt
import hashlib
import json
import os
import random
import sys

NS = "http://www.portalfiscal.inf.br/bpe"
DS = "http://www.w3.org/2000/09/xmldsig#"
XML_DECL = '<?xml version="1.0" encoding="UTF-8"?>'
VER_PROC = "Bilhetagem 5.3.2"
VER_APLIC = "SVRS202411211450"

# --------------------------------------------------------------------------------------------
# Reference data

PAISES = [(1, "BRASIL", 1058), (2, "BOLÍVIA", 973), (3, "PARAGUAI", 5860)]
# IBGE region codes are the first digit of the state codes.
REGIOES = [(1, 1, "NORTE"), (2, 1, "NORDESTE"), (3, 1, "SUDESTE"), (4, 1, "SUL"), (5, 1, "CENTRO-OESTE")]
UFS = [
    (11, "RO", "RONDÔNIA"), (12, "AC", "ACRE"), (13, "AM", "AMAZONAS"), (14, "RR", "RORAIMA"),
    (15, "PA", "PARÁ"), (16, "AP", "AMAPÁ"), (17, "TO", "TOCANTINS"), (21, "MA", "MARANHÃO"),
    (22, "PI", "PIAUÍ"), (23, "CE", "CEARÁ"), (24, "RN", "RIO GRANDE DO NORTE"), (25, "PB", "PARAÍBA"),
    (26, "PE", "PERNAMBUCO"), (27, "AL", "ALAGOAS"), (28, "SE", "SERGIPE"), (29, "BA", "BAHIA"),
    (31, "MG", "MINAS GERAIS"), (32, "ES", "ESPÍRITO SANTO"), (33, "RJ", "RIO DE JANEIRO"),
    (35, "SP", "SÃO PAULO"), (41, "PR", "PARANÁ"), (42, "SC", "SANTA CATARINA"),
    (43, "RS", "RIO GRANDE DO SUL"), (50, "MS", "MATO GROSSO DO SUL"), (51, "MT", "MATO GROSSO"),
    (52, "GO", "GOIÁS"), (53, "DF", "DISTRITO FEDERAL"),
]
UF_CODE = {s: c for c, s, _ in UFS}
# The two UF tables number their rows differently (BPe.UF by IBGE code, bilhetagem.UF by
# abbreviation), so a join on the wrong column shows up.
BPE_UF_ID = {s: i + 1 for i, (_, s, _) in enumerate(UFS)}
BIL_UF_ID = {s: i + 1 for i, s in enumerate(sorted(UF_CODE))}
UTC_OFFSET = {"RO": "-04:00", "MT": "-04:00", "MS": "-04:00", "AM": "-04:00", "AC": "-05:00"}

LOCALIDADES = [  # name, UF (None: locality without a state), IBGE municipality code
    ("PORTO VELHO", "RO", 1100205), ("JI-PARANÁ", "RO", 1100122), ("ARIQUEMES", "RO", 1100023),
    ("VILHENA", "RO", 1100304), ("CACOAL", "RO", 1100049), ("GUAJARÁ-MIRIM", "RO", 1100106),
    ("ROLIM DE MOURA", "RO", 1100288), ("JARU", "RO", 1100114), ("PIMENTA BUENO", "RO", 1100189),
    ("OURO PRETO DO OESTE", "RO", 1100155), ("RIO BRANCO", "AC", 1200401), ("HUMAITÁ", "AM", 1301704),
    ("CUIABÁ", "MT", 5103403), ("VÁRZEA GRANDE", "MT", 5108402), ("CÁCERES", "MT", 5102504),
    ("PONTES E LACERDA", "MT", 5106752), ("RONDONÓPOLIS", "MT", 5107602), ("CAMPO GRANDE", "MS", 5002704),
    ("GOIÂNIA", "GO", 5208707), ("ANÁPOLIS", "GO", 5201108), ("RIO VERDE", "GO", 5218805),
    ("BRASÍLIA", "DF", 5300108), ("SÃO PAULO", "SP", 3550308), ("CAMPINAS", "SP", 3509502),
    ("RIBEIRÃO PRETO", "SP", 3543402), ("SÃO JOSÉ DO RIO PRETO", "SP", 3549805),
    ("UBERLÂNDIA", "MG", 3170206), ("PINGO D'ÁGUA", "MG", 3150539), ("BELO HORIZONTE", "MG", 3106200),
    ("NOVA CALIFÓRNIA", None, None),
]
LOC_ID = {n: i + 1 for i, (n, _, _) in enumerate(LOCALIDADES)}
LOC_UF = {n: uf for n, uf, _ in LOCALIDADES}
LOC_MUN = {n: m for n, _, m in LOCALIDADES}

# Companies: key, CNPJ root, branch, name, trade name, home locality, address, UFs where it issues.
# "A" has a CNPJ that begins with zero; "B" issues with one CNPJ in two states; "C2" is a branch.
EMPRESAS = [
    ("A", "04826513", "0001", "EXPRESSO RONDON TRANSPORTES LTDA", "EXPRESSO RONDON", "PORTO VELHO",
     ("AV. GOVERNADOR JORGE TEIXEIRA", "3500", "NOVA PORTO VELHO", "76820116")),
    ("B", "15392748", "0001", "VIAÇÃO GUAPORÉ E MAMORÉ S/A", "GUAPORÉ", "JI-PARANÁ",
     ("RUA CAPITÃO SÍLVIO DE FARIAS", "1218", "CENTRO", "76900024")),
    ("C", "26847031", "0001", "TRANSPORTES CERRADO & CIA LTDA", "CERRADO", "GOIÂNIA",
     ("RUA 44", "399", "SETOR NORTE FERROVIÁRIO", "74063010")),
    ("C2", "26847031", "0002", "TRANSPORTES CERRADO & CIA LTDA", "CERRADO", "BRASÍLIA",
     ("SMAS TRECHO 4 LOTE 5/6", "S/N", "ZONA INDUSTRIAL", "71215000")),
    ("D", "43917562", "0001", "RÁPIDO BANDEIRANTE PAULISTA LTDA", "RÁPIDO BANDEIRANTE", "SÃO PAULO",
     ("AV. CRUZEIRO DO SUL", "1800", "SANTANA", "02031000")),
    ("E", "37250684", "0001", "NORTE SUL TURISMO LTDA", "NORTE SUL", "CUIABÁ",
     ("AV. MARECHAL DEODORO", "1850", "CENTRO NORTE", "78005100")),
]
# A company registered since the CNPJ may hold letters (the tax authority's own example), with
# routes of its own inside Rondônia. Its rows come from a random stream of their own and are
# numbered after all others, so the companies above get the same rows as before it came.
EMPRESA_ALFANUMERICA = ("N", "12ABC345", "01DE", "NOVA ROTA TRANSPORTES LTDA", "NOVA ROTA", "PORTO VELHO",
                        ("AV. SETE DE SETEMBRO", "1200", "CENTRO", "76801078"))
ROUTES_ALFANUMERICA = [("N", "0001", "0003", 6980, 0, 1), ("N", "0003", "0001", 6980, 0, 1),
                       ("N", "0001", "0005", 13460, 0, 1)]
# With --anomalias, a company of its own holds the planted faults, so the checks' findings for it
# can be counted exactly. Its CNPJ begins with zero: stored once with the zero, a number is taken
# twice without breaking the table's unique key.
EMPRESA_ANOMALIAS = ("F", "07315962", "0001", "TRANSPORTES MADEIRA-MAMORÉ LTDA", "MADEIRA-MAMORÉ", "PORTO VELHO",
                     ("RUA JOSÉ DE ALENCAR", "2100", "CENTRO", "76801022"))
ROUTES_ANOMALIAS = [("F", "0001", "0003", 7120, 0, 1), ("F", "0003", "0001", 7120, 0, 1),
                    ("F", "0001", "0002", 12040, 0, 1)]
XJUST_CONTINGENCIA = "FALHA DE COMUNICACAO COM A SEFAZ AUTORIZADORA"

# Sections: code, name, type, locality, owner company key.
SECCIONAMENTOS = [
    ("0001", "RODOVIÁRIA DE PORTO VELHO", "RODOVIARIA", "PORTO VELHO", None),
    ("0002", "RODOVIÁRIA DE JI-PARANÁ", "RODOVIARIA", "JI-PARANÁ", None),
    ("0003", "RODOVIÁRIA DE ARIQUEMES", "RODOVIARIA", "ARIQUEMES", None),
    ("0004", "RODOVIÁRIA DE VILHENA", "RODOVIARIA", "VILHENA", None),
    ("0005", "RODOVIÁRIA DE CACOAL", "RODOVIARIA", "CACOAL", None),
    ("0006", "RODOVIÁRIA DE GUAJARÁ-MIRIM", "RODOVIARIA", "GUAJARÁ-MIRIM", None),
    ("0007", "RODOVIÁRIA DE ROLIM DE MOURA", "RODOVIARIA", "ROLIM DE MOURA", None),
    ("0008", "RODOVIÁRIA DE JARU", "RODOVIARIA", "JARU", None),
    ("0009", "RODOVIÁRIA DE PIMENTA BUENO", "RODOVIARIA", "PIMENTA BUENO", None),
    ("0010", "RODOVIÁRIA DE OURO PRETO DO OESTE", "RODOVIARIA", "OURO PRETO DO OESTE", None),
    ("0020", "RODOVIÁRIA DE RIO BRANCO", "RODOVIARIA", "RIO BRANCO", None),
    ("0021", "RODOVIÁRIA DE HUMAITÁ", "RODOVIARIA", "HUMAITÁ", None),
    ("0030", "RODOVIÁRIA DE CUIABÁ", "RODOVIARIA", "CUIABÁ", None),
    ("0031", "RODOVIÁRIA DE VÁRZEA GRANDE", "RODOVIARIA", "VÁRZEA GRANDE", None),
    ("0032", "RODOVIÁRIA DE CÁCERES", "RODOVIARIA", "CÁCERES", None),
    ("0033", "RODOVIÁRIA DE PONTES E LACERDA", "RODOVIARIA", "PONTES E LACERDA", None),
    ("0034", "RODOVIÁRIA DE RONDONÓPOLIS", "RODOVIARIA", "RONDONÓPOLIS", None),
    ("0040", "RODOVIÁRIA DE CAMPO GRANDE", "RODOVIARIA", "CAMPO GRANDE", None),
    ("0050", "RODOVIÁRIA DE GOIÂNIA", "RODOVIARIA", "GOIÂNIA", None),
    ("0051", "RODOVIÁRIA DE ANÁPOLIS", "RODOVIARIA", "ANÁPOLIS", None),
    ("0052", "RODOVIÁRIA DE RIO VERDE", "RODOVIARIA", "RIO VERDE", None),
    ("0060", "RODOVIÁRIA INTERESTADUAL DE BRASÍLIA", "RODOVIARIA", "BRASÍLIA", None),
    ("0070", "TERMINAL RODOVIÁRIO TIETÊ", "RODOVIARIA", "SÃO PAULO", None),
    ("0071", "RODOVIÁRIA DE CAMPINAS", "RODOVIARIA", "CAMPINAS", None),
    ("0072", "RODOVIÁRIA DE RIBEIRÃO PRETO", "RODOVIARIA", "RIBEIRÃO PRETO", None),
    ("0073", "RODOVIÁRIA DE SÃO JOSÉ DO RIO PRETO", "RODOVIARIA", "SÃO JOSÉ DO RIO PRETO", None),
    ("0080", "RODOVIÁRIA DE UBERLÂNDIA", "RODOVIARIA", "UBERLÂNDIA", None),
    ("0081", "PONTO DE PARADA PINGO D'ÁGUA", "PONTO DE PARADA", "PINGO D'ÁGUA", None),
    ("0082", "RODOVIÁRIA DE BELO HORIZONTE", "RODOVIARIA", "BELO HORIZONTE", None),
    ("0101", "AGÊNCIA CENTRO - PORTO VELHO", "AGENCIA", "PORTO VELHO", "A"),
    ("0102", "AGÊNCIA AV. BRASIL - JI-PARANÁ", "AGENCIA", "JI-PARANÁ", "B"),
    ("0106", "AGÊNCIA RODOVIÁRIA INTERNACIONAL DE GUAJARÁ-MIRIM - GUICHÊ DA PRAÇA MAL. RONDON",
     "AGENCIA", "GUAJARÁ-MIRIM", "A"),
    ("0130", "AGÊNCIA SHOPPING PANTANAL - CUIABÁ", "AGENCIA", "CUIABÁ", "E"),
    ("0150", "AGÊNCIA SETOR CAMPINAS - GOIÂNIA", "AGENCIA", "GOIÂNIA", "C"),
    ("0170", "AGÊNCIA PARAÍSO - SÃO PAULO", "AGENCIA", "SÃO PAULO", "D"),
    ("0900", "VENDA PELA INTERNET", "AGENCIA", None, None),
    ("0990", "GARAGEM CENTRAL", "GARAGEM", "PORTO VELHO", "A"),
    ("0991", "PONTO DE APOIO NOVA CALIFÓRNIA", "PONTO DE APOIO", "NOVA CALIFÓRNIA", "A"),
    ("T001", "TERMINAL URBANO DE PORTO VELHO", "PONTO DE PARADA", "PORTO VELHO", None),
]
SEC = {c: (n, t, loc) for c, n, t, loc, _ in SECCIONAMENTOS}
CITY_AGENCY = {"PORTO VELHO": "0101", "JI-PARANÁ": "0102", "GUAJARÁ-MIRIM": "0106", "CUIABÁ": "0130",
               "GOIÂNIA": "0150", "SÃO PAULO": "0170"}
INTERNET_AGENCY = "0900"
UNKNOWN_AGENCY = "0999"  # a sale naming an agency that is not registered
BOARDING_FEE = {"0001": 710, "0002": 485, "0004": 520, "0030": 635, "0050": 590, "0060": 650,
                "0070": 865, "0071": 540, "0072": 480}

# Routes: company, origin section, destination section, fare in cents, toll in cents, weight.
ROUTES = [
    ("A", "0001", "0002", 11890, 0, 10), ("A", "0002", "0001", 11890, 0, 8),
    ("A", "0001", "0003", 6450, 0, 8), ("A", "0001", "0004", 20975, 0, 5),
    ("A", "0001", "0006", 9320, 0, 4), ("A", "0006", "0001", 9320, 0, 3),
    ("A", "0002", "0005", 2890, 0, 5), ("A", "0003", "0008", 2475, 0, 3),
    ("A", "0007", "0005", 1960, 0, 3), ("A", "0010", "0002", 1650, 0, 2),
    ("A", "0001", "0020", 14800, 0, 3), ("A", "0001", "0021", 5900, 0, 2),
    ("B", "0001", "0030", 37950, 2340, 4), ("B", "0004", "0030", 18990, 1270, 3),
    ("B", "0030", "0001", 37950, 2340, 3), ("B", "0030", "0004", 18990, 1270, 2),
    ("B", "0032", "0033", 6790, 0, 2), ("B", "0001", "0002", 11500, 0, 5),
    ("B", "0004", "0009", 3890, 0, 3),
    ("C", "0050", "0060", 5590, 890, 5), ("C", "0050", "0051", 2250, 0, 4),
    ("C", "0050", "0052", 8100, 0, 3), ("C2", "0060", "0050", 5590, 890, 4),
    ("C2", "0060", "0080", 14300, 1120, 2),
    ("D", "0070", "0071", 3990, 1150, 6), ("D", "0070", "0072", 10990, 2870, 4),
    ("D", "0070", "0050", 28900, 4410, 3), ("D", "0070", "0073", 15400, 3280, 3),
    ("D", "0071", "0081", 24800, 1960, 1), ("D", "0072", "0080", 9550, 1340, 2),
    ("E", "0030", "0034", 7050, 930, 4), ("E", "0030", "0040", 19500, 2050, 3),
    ("E", "0031", "0032", 6120, 0, 3), ("E", "0030", "0050", 26500, 2990, 2),
    ("E", "0030", "0001", 36900, 2340, 1),
]

# Intrastate ICMS: rate in hundredths of a percent, base reduction (pRedBC) or None.
ICMS_INTERNO = {"RO": (1750, None), "MT": (1700, None), "GO": (1700, 2941), "DF": (1800, None),
                "SP": (1200, None), "AM": (2000, None), "AC": (1900, None), "MG": (1800, None)}
ICMS_INTERESTADUAL = 1200
# The IBS/CBS group of 2026, the test year: CST, cClassTrib, and the state IBS, municipal IBS and
# CBS rates in hundredths of a percent.
IBSCBS_2026 = ("000", "000001", 10, 0, 90)

# tpDesconto, xDesconto, percent of the fare, weight. A 100% discount is a gratuity (CST 40).
DESCONTOS = [
    ("02", "IDOSO 50%", 50, 4), ("02", "IDOSO GRATUIDADE", 100, 2), ("05", "ESTUDANTE", 50, 3),
    ("03", "CRIANÇA", 50, 2), ("10", "ID JOVEM", 50, 1), ("04", "PASSE LIVRE PCD", 100, 1),
    ("01", "TARIFA PROMOCIONAL DE FIM DE ANO", 15, 4), ("99", "CUPOM SITE", 10, 2),
]
SERVICOS = [(1, 100, 70), (3, 130, 20), (4, 170, 10)]  # tpServ, fare factor %, weight

NOMES = ["JOÃO", "JOSÉ", "MARIA", "ANA", "ANTÔNIO", "FRANCISCO", "CONCEIÇÃO", "LUÍS", "PAULO",
         "CARLOS", "FÁBIO", "LÚCIA", "MÁRCIA", "SEBASTIÃO", "RAIMUNDA", "JOSIANE", "WELLINGTON",
         "ÉRICA", "GILBERTO", "ÂNGELA", "THIAGO", "PRISCILA", "EDNALDO", "IRACEMA"]
SOBRENOMES = ["SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA",
              "LIMA", "GOMES", "ARAÚJO", "RIBEIRO", "CARVALHO", "CASTRO", "MAGALHÃES", "BRANDÃO",
              "CONCEIÇÃO", "D'ÁVILA", "NASCIMENTO", "ASSUNÇÃO", "GUIMARÃES", "MOURA"]

SITUACOES = ("AUTORIZADO", "SUBSTITUIDO", "NAO_EMBARQUE", "ALTERACAO_POLTRONA", "CANCELADO")
EVENTO_DA_SITUACAO = {"CANCELADO": "CANCELAMENTO", "NAO_EMBARQUE": "NAO_EMBARQUE",
                      "ALTERACAO_POLTRONA": "ALTERACAO_POLTRONA"}
# TipoEvento: tpEvento, detail element, descEvento, answer's xEvento
EVENTOS = {
    "CANCELAMENTO": ("110111", "evCancBPe", "Cancelamento", "Cancelamento"),
    "NAO_EMBARQUE": ("110115", "evNaoEmbBPe", "Não Embarque", "Não Embarque"),
    "ALTERACAO_POLTRONA": ("110116", "evAlteracaoPoltrona", "Alteração de Poltrona", "Alteração de Poltrona"),
}
JUSTIFICATIVAS = {
    "CANCELAMENTO": ["DESISTENCIA DO PASSAGEIRO ANTES DO EMBARQUE", "CANCELAMENTO SOLICITADO PELO CLIENTE NO GUICHE",
                     "ERRO NA EMISSAO DO BILHETE DE PASSAGEM"],
    "NAO_EMBARQUE": ["PASSAGEIRO NAO COMPARECEU PARA O EMBARQUE", "PASSAGEIRO NAO SE APRESENTOU NO HORARIO"],
}
REJEICOES_BPE = [(225, "Rejeição: Falha no Schema XML do BP-e"),
                 (297, "Rejeição: Assinatura difere do calculado"),
                 (539, "Rejeição: Duplicidade de BP-e, com diferença na Chave de Acesso")]
REJEICOES_EVENTO = [(297, "Rejeição: Assinatura difere do calculado"),
                    (489, "Rejeição: CNPJ informado inválido (DV ou zeros)")]

LINE_STYLES = [("", 55), ("\r\n", 35), ("\n", 8), ("\r", 2)]


def cnpj_dv(base12):
    # Digits and letters alike count as their ASCII code minus 48.
    values = [ord(c) - 48 for c in base12]
    for weights in ([5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2], [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]):
        r = sum(v * w for v, w in zip(values, weights)) % 11
        values.append(0 if r < 2 else 11 - r)
    return base12 + "%d%d" % tuple(values[12:])


def cnpj_gravado(cnpj):
    """The CNPJ as the issuing system stores it: a numeric one as a number, without leading zeros."""
    return int(cnpj) if cnpj.isdigit() else cnpj


def cpf(rng):
    digits = [rng.randrange(10) for _ in range(9)]
    for n in (10, 11):
        r = sum(d * w for d, w in zip(digits, range(n, 1, -1))) * 10 % 11
        digits.append(0 if r == 10 else r)
    return "".join(map(str, digits))


def key_dv(key43):
    total, weight = 0, 2
    for c in reversed(key43):
        total += (ord(c) - 48) * weight
        weight = 2 if weight == 9 else weight + 1
    r = total % 11
    return "0" if r < 2 else str(11 - r)


def money(cents):
    return "%d.%02d" % divmod(cents, 100)


def pct(hundredths):
    return "%d.%02d" % divmod(hundredths, 100)


def pct4(hundredths):
    return "%d.%04d" % divmod(hundredths * 100, 10000)


def weighted(rng, items, weight_index=-1):
    total = sum(i[weight_index] for i in items)
    x = rng.random() * total
    for item in items:
        x -= item[weight_index]
        if x < 0:
            return item
    return items[-1]


def add_months(year, month, n):
    m = year * 12 + month - 1 + n
    return m // 12, m % 12 + 1


# --------------------------------------------------------------------------------------------
# Model


class Empresa:
    def __init__(self, row, rng):
        self.key, root, branch, self.nome, self.fantasia, self.cidade, self.ender = row
        self.cnpj = cnpj_dv(root + branch)
        self.uf = LOC_UF[self.cidade]
        self.ie = "".join(str(rng.randrange(10)) for _ in range(12))
        self.tar = "%08d" % rng.randrange(10 ** 8)
        self.cert = base64.b64encode(bytes(rng.randrange(256) for _ in range(1190))).decode()
        self.pessoa_id = None
        self.acrescida = False  # numbered after the original companies
        self.ordem = 0  # the added companies' rows come after the original ones, in this order


class Chave:
    __slots__ = ("id", "empresa", "uf", "serie", "numero", "cbp", "criada", "chave", "rota", "tp_emis", "salto",
                 "repete", "cnpj_com_zero")

    def __init__(self, empresa, uf, serie, cbp, criada):
        self.empresa, self.uf, self.serie, self.cbp, self.criada = empresa, uf, serie, cbp, criada
        self.id = self.numero = self.chave = self.rota = None
        self.tp_emis = 1
        self.salto = 0         # numbers skipped before this key
        self.repete = False    # takes the number of the key before it
        self.cnpj_com_zero = False  # the CNPJ stored as text, its leading zero kept

    def montar(self):
        k = "%02d%s%s63%03d%09d%d%08d" % (UF_CODE[self.uf], self.criada.strftime("%y%m"),
                                          self.empresa.cnpj, self.serie, self.numero, self.tp_emis, self.cbp)
        self.chave = k + key_dv(k)


class Evento:
    __slots__ = ("tipo", "quando", "rejeitado_antes", "id", "tx_id", "protocolo", "just")

    def __init__(self, tipo, quando, rejeitado_antes, just):
        self.tipo, self.quando, self.rejeitado_antes, self.just = tipo, quando, rejeitado_antes, just
        self.id = self.tx_id = self.protocolo = None


class Bilhete:
    __slots__ = ("id", "seq", "empresa", "rota", "agencia", "chave", "emissao", "embarque", "situacao",
                 "tp_sub", "original", "venda", "evento", "rejeitado_antes", "msg_nula", "ret_nulo",
                 "estilo", "quebra_final", "passageiro", "cpf", "poltrona", "servico", "desconto",
                 "seguro", "outros", "pagamento", "tx_id", "protocolo", "cenario", "ibscbs", "anomalia",
                 "transmissao", "chave_substituida")


class Venda:
    __slots__ = ("id", "agencia", "orig", "dest", "quando", "viagem", "poltrona", "valor", "acrescida", "ordem")


# --------------------------------------------------------------------------------------------
# Generation


class Generator:
    def __init__(self, tickets, seed, year, month, ibscbs=False, anomalias=False):
        self.ibscbs = ibscbs
        self.anomalias = anomalias
        self.plantados = []   # (case, check whose finding it is, 0 for a near case, ticket)
        self.periodo_anomalias = None
        self.rng = random.Random(seed)
        self.seed = seed
        self.n = tickets
        self.y, self.m = year, month
        self.empresas = {row[0]: Empresa(row, self.rng) for row in EMPRESAS}
        self.bilhetes = []
        self.chaves = []      # every key, rejected-only keys included
        self.vendas = []
        self.seq = 0

    # Dates relative to the base month: offset -1 is the month before, 1 the month after.
    def dia(self, offset, day, hour=0, minute=0, second=0):
        y, m = add_months(self.y, self.m, offset)
        last = (dt.date(*add_months(y, m, 1), 1) - dt.timedelta(days=1)).day
        return dt.datetime(y, m, min(day, last), hour, minute, second)

    def ultimo_dia(self, offset):
        y, m = add_months(self.y, self.m, offset + 1)
        return (dt.date(y, m, 1) - dt.timedelta(days=1)).day

    def rota(self, empresa, orig, dest):
        for r in ROUTES + ROUTES_ALFANUMERICA + ROUTES_ANOMALIAS:
            if r[0] == empresa and r[1] == orig and r[2] == dest:
                return r
        raise ValueError((empresa, orig, dest))

    def novo_bilhete(self, rota, emissao, embarque, situacao="AUTORIZADO", agencia=None, original=None,
                     tp_sub=None, cenario=None, **flags):
        rng = self.rng
        b = Bilhete()
        self.seq += 1
        b.seq = self.seq
        b.empresa = self.empresas[rota[0]]
        b.rota = rota
        if agencia is None:
            x = rng.random()
            orig_city = SEC[rota[1]][2]
            if x < 0.15:
                agencia = INTERNET_AGENCY
            elif x < 0.30 and orig_city in CITY_AGENCY:
                agencia = CITY_AGENCY[orig_city]
            else:
                agencia = rota[1]
        b.agencia = agencia
        b.emissao, b.embarque, b.situacao = emissao, embarque, situacao
        b.original, b.tp_sub, b.cenario = original, tp_sub, cenario
        b.evento = None
        b.rejeitado_antes = flags.get("rejeitado_antes", False)
        b.msg_nula = flags.get("msg_nula", False)
        b.ret_nulo = flags.get("ret_nulo", False)
        b.ibscbs = flags.get("ibscbs", False)
        b.anomalia = flags.get("anomalia")
        b.transmissao = emissao
        b.chave_substituida = None
        estilo = flags.get("estilo")
        b.estilo = weighted(rng, LINE_STYLES)[0] if estilo is None else estilo
        b.quebra_final = bool(b.estilo) and rng.random() < 0.3
        if original is not None and tp_sub == 1:
            b.passageiro, b.cpf = original.passageiro, original.cpf
        else:
            b.passageiro = "%s %s %s" % (rng.choice(NOMES), rng.choice(SOBRENOMES), rng.choice(SOBRENOMES))
            b.cpf = cpf(rng)
        b.poltrona = rng.randrange(1, 47)
        b.servico = original.servico if original is not None else weighted(rng, SERVICOS)
        desconto = flags.get("desconto")
        if desconto is None and rng.random() < 0.12:
            desconto = weighted(rng, DESCONTOS)
        b.desconto = desconto or None
        b.seguro = rng.random() < 0.3
        b.outros = rng.random() < 0.05
        # cash, credit card, debit card, PIX: kinds of the BP-e 1.00 list
        b.pagamento = rng.choice(("01", "01", "03", "04", "06")) if agencia != INTERNET_AGENCY else "03"
        serie = 2 if agencia == INTERNET_AGENCY else 1
        uf = LOC_UF[SEC[rota[1]][2]]
        b.chave = Chave(b.empresa, uf, serie, rng.randrange(10 ** 8), emissao)
        self.chaves.append(b.chave)
        b.id = b.tx_id = b.protocolo = None
        if original is not None:
            b.venda = original.venda
        elif flags.get("sem_venda"):
            b.venda = None
        else:
            v = Venda()
            v.agencia, v.orig, v.dest = agencia, rota[1], rota[2]
            v.quando = emissao - dt.timedelta(seconds=rng.randrange(20, 240))
            v.viagem, v.poltrona = embarque, b.poltrona
            v.valor = None
            v.acrescida = b.empresa.acrescida
            v.ordem = b.empresa.ordem
            b.venda = v
            self.vendas.append(v)
        self.bilhetes.append(b)
        return b

    def evento(self, b, tipo, quando, rejeitado_antes=False):
        just = self.rng.choice(JUSTIFICATIVAS[tipo]) if tipo in JUSTIFICATIVAS else None
        b.evento = Evento(tipo, quando, rejeitado_antes, just)

    def substituir(self, original, emissao, embarque, situacao="AUTORIZADO", tp_sub=1, **flags):
        original.situacao = "SUBSTITUIDO"
        return self.novo_bilhete(original.rota, emissao, embarque, situacao, agencia=original.agencia,
                                 original=original, tp_sub=tp_sub, **flags)

    def chave_rejeitada(self, rota, quando):
        uf = LOC_UF[SEC[rota[1]][2]]
        c = Chave(self.empresas[rota[0]], uf, 1, self.rng.randrange(10 ** 8), quando)
        c.rota = rota
        self.chaves.append(c)
        return c

    def cenarios(self):
        """Tickets that every data set holds, whatever the seed."""
        d, r = self.dia, self.rota
        rejeitadas = []
        # A rejected-only key comes first, so that ChaveAcesso ids and BPe ids differ from the start.
        rejeitadas.append(self.chave_rejeitada(r("A", "0001", "0002"), d(-1, 15, 0, 5, 12)))
        self.novo_bilhete(r("A", "0001", "0002"), d(0, 2, 8, 10, 31), d(0, 2, 13, 0), cenario="ro_autorizado", estilo="\r\n")
        self.novo_bilhete(r("D", "0070", "0050"), d(0, 3, 19, 45, 2), d(0, 4, 21, 30), cenario="sp_goiania_lf", estilo="\n")
        self.novo_bilhete(r("D", "0071", "0081"), d(0, 4, 10, 5, 40), d(0, 6, 7, 0), cenario="desconto_longo", estilo="",
                          desconto=DESCONTOS[6])
        o = self.novo_bilhete(r("A", "0001", "0003"), d(0, 5, 9, 0, 11), d(0, 7, 7, 0))
        self.substituir(o, d(0, 6, 10, 20, 5), d(0, 9, 7, 0), cenario="substituicao_dentro_mes")
        o = self.novo_bilhete(r("B", "0001", "0030"), d(-1, 27, 14, 0, 44), d(0, 3, 18, 0))
        self.substituir(o, d(0, 2, 11, 0, 9), d(0, 10, 18, 0), cenario="substituicao_fora_mes")
        o = self.novo_bilhete(r("A", "0001", "0004"), d(-1, 29, 17, 30, 27), d(0, 2, 20, 0))
        s = self.substituir(o, d(0, 1, 9, 30, 50), d(0, 4, 22, 0), "NAO_EMBARQUE", cenario="substituicao_fora_mes_nao_embarque")
        self.evento(s, "NAO_EMBARQUE", d(0, 5, 8, 0, 3))
        o = self.novo_bilhete(r("E", "0030", "0034"), d(0, 30, 16, 0, 17), d(1, 2, 9, 0))
        self.substituir(o, d(1, 2, 8, 0, 26), d(1, 5, 9, 0), tp_sub=2, cenario="substituicao_mes_seguinte")
        o = self.novo_bilhete(r("C", "0050", "0060"), d(0, 8, 7, 12, 0), d(0, 9, 8, 0))
        o = self.substituir(o, d(0, 8, 18, 40, 33), d(0, 11, 8, 0))
        self.substituir(o, d(0, 10, 9, 5, 21), d(0, 12, 8, 0), tp_sub=3, cenario="substituicao_em_cadeia")
        b = self.novo_bilhete(r("A", "0002", "0005"), d(0, 10, 7, 0, 5), d(0, 10, 15, 0), "CANCELADO", cenario="cancelado_dentro_mes")
        self.evento(b, "CANCELAMENTO", d(0, 10, 9, 15, 40))
        b = self.novo_bilhete(r("B", "0004", "0030"), d(-1, 29, 20, 0, 12), d(0, 2, 6, 0), "CANCELADO", cenario="cancelado_fora_mes")
        self.evento(b, "CANCELAMENTO", d(0, 1, 6, 30, 2))
        b = self.novo_bilhete(r("D", "0070", "0071"), d(0, 31, 21, 0, 8), d(1, 2, 10, 0), "CANCELADO", cenario="cancelado_mes_seguinte")
        self.evento(b, "CANCELAMENTO", d(1, 1, 7, 0, 55))
        b = self.novo_bilhete(r("A", "0001", "0006"), d(0, 14, 8, 45, 0), d(0, 15, 8, 0), "CANCELADO", cenario="cancelamento_rejeitado_antes")
        self.evento(b, "CANCELAMENTO", d(0, 14, 10, 5, 12), rejeitado_antes=True)
        b = self.novo_bilhete(r("A", "0001", "0002"), d(0, 11, 15, 20, 4), d(0, 12, 7, 0), "NAO_EMBARQUE", cenario="nao_embarque")
        self.evento(b, "NAO_EMBARQUE", d(0, 12, 9, 0, 30))
        b = self.novo_bilhete(r("C2", "0060", "0050"), d(0, 28, 11, 0, 48), d(0, 31, 23, 0), "NAO_EMBARQUE", cenario="nao_embarque_mes_seguinte")
        self.evento(b, "NAO_EMBARQUE", d(1, 1, 2, 10, 6))
        b = self.novo_bilhete(r("B", "0001", "0002"), d(0, 15, 13, 13, 13), d(0, 18, 22, 0), "ALTERACAO_POLTRONA", cenario="alteracao_poltrona")
        self.evento(b, "ALTERACAO_POLTRONA", d(0, 16, 10, 0, 0))
        self.novo_bilhete(r("A", "0001", "0002"), d(0, 16, 9, 0, 40), d(0, 16, 19, 0), cenario="rejeitado_antes", rejeitado_antes=True)
        rejeitadas.append(self.chave_rejeitada(r("A", "0002", "0001"), d(0, 16, 11, 2, 3)))
        self.novo_bilhete(r("D", "0070", "0072"), d(0, 17, 10, 0, 0), d(0, 17, 23, 0), cenario="mensagem_nula", msg_nula=True)
        self.novo_bilhete(r("E", "0030", "0040"), d(0, 18, 8, 0, 0), d(0, 19, 7, 0), cenario="retorno_nulo", ret_nulo=True)
        o = self.novo_bilhete(r("A", "0002", "0001"), d(-1, 25, 10, 0, 0), d(0, 5, 7, 0), msg_nula=True)
        self.substituir(o, d(0, 3, 12, 0, 0), d(0, 8, 7, 0), cenario="substituido_fora_mes_mensagem_nula")
        self.novo_bilhete(r("B", "0001", "0002"), d(0, 19, 14, 0, 0), d(0, 20, 7, 0), cenario="sem_venda", sem_venda=True)
        self.novo_bilhete(r("A", "0001", "0003"), d(0, 20, 9, 30, 0), d(0, 20, 14, 0), agencia=UNKNOWN_AGENCY, cenario="agencia_desconhecida")
        self.novo_bilhete(r("B", "0030", "0001"), d(0, 21, 17, 0, 0), d(0, 22, 19, 0), cenario="cnpj_em_dois_estados")
        self.novo_bilhete(r("B", "0032", "0033"), d(0, 21, 8, 0, 0), d(0, 21, 13, 0), cenario="interno_mt")
        o = self.novo_bilhete(r("A", "0001", "0002"), d(-12, 20, 10, 0, 0), d(-12, 28, 7, 0))
        self.substituir(o, d(0, 6, 16, 0, 0), d(0, 15, 7, 0), cenario="substituicao_um_ano_depois")
        b = self.novo_bilhete(r("D", "0070", "0071"), d(-12, 22, 11, 0, 0), d(-12, 30, 9, 0), "CANCELADO", cenario="cancelado_um_ano_depois")
        self.evento(b, "CANCELAMENTO", d(0, 4, 9, 30, 0))
        self.novo_bilhete(r("A", "0001", "0002"), d(0, 22, 7, 40, 0), d(0, 22, 21, 0), cenario="gratuidade", desconto=DESCONTOS[5])
        self.novo_bilhete(r("C", "0050", "0051"), d(0, 22, 12, 0, 0), d(0, 22, 16, 0), cenario="reducao_base_go")
        self.novo_bilhete(r("E", "0031", "0032"), d(0, 23, 6, 0, 0), d(0, 23, 11, 0), cenario="quebra_cr", estilo="\r")
        self.novo_bilhete(r("A", "0006", "0001"), d(0, 23, 14, 0, 0), d(0, 24, 7, 0), agencia="0106", cenario="agencia_nome_longo")
        self.novo_bilhete(r("D", "0070", "0071"), d(0, 24, 20, 0, 0), d(0, 26, 8, 0), agencia=INTERNET_AGENCY, cenario="venda_internet")
        o = self.novo_bilhete(r("A", "0001", "0003"), d(0, 24, 10, 0, 0), d(0, 26, 7, 0))
        s = self.substituir(o, d(0, 25, 9, 0, 0), d(0, 27, 7, 0), "CANCELADO", cenario="substituto_cancelado")
        self.evento(s, "CANCELAMENTO", d(0, 25, 15, 0, 0))
        # The first company's report of the month lists a cancellation of the month before too.
        b = self.novo_bilhete(r("A", "0001", "0002"), d(-1, 28, 9, 0, 0), d(0, 3, 7, 0), "CANCELADO",
                              cenario="cancelado_fora_mes_empresa_a")
        self.evento(b, "CANCELAMENTO", d(0, 2, 8, 0, 0))
        return rejeitadas

    def empresa_alfanumerica(self):
        """The company with an alphanumeric CNPJ and its tickets of the base month."""
        principal = self.rng
        self.rng = random.Random(self.seed * 7919 + 36)
        e = Empresa(EMPRESA_ALFANUMERICA, self.rng)
        e.acrescida = True
        e.ordem = 1
        self.empresas[e.key] = e
        d, r = self.dia, self.rota
        self.novo_bilhete(r("N", "0001", "0003"), d(0, 3, 7, 15, 20), d(0, 3, 14, 0), cenario="cnpj_alfanumerico")
        self.novo_bilhete(r("N", "0003", "0001"), d(0, 9, 16, 40, 5), d(0, 10, 6, 30))
        self.novo_bilhete(r("N", "0001", "0005"), d(0, 12, 10, 0, 0), d(0, 13, 21, 0), desconto=DESCONTOS[0])
        o = self.novo_bilhete(r("N", "0001", "0005"), d(0, 14, 9, 10, 0), d(0, 18, 21, 0))
        self.substituir(o, d(0, 15, 11, 20, 0), d(0, 20, 21, 0), cenario="cnpj_alfanumerico_substituicao")
        b = self.novo_bilhete(r("N", "0003", "0001"), d(0, 19, 8, 0, 0), d(0, 21, 6, 30), "CANCELADO",
                              cenario="cnpj_alfanumerico_cancelado")
        self.evento(b, "CANCELAMENTO", d(0, 19, 17, 45, 0))
        b = self.novo_bilhete(r("N", "0001", "0003"), d(0, 22, 12, 0, 0), d(0, 23, 7, 0), "NAO_EMBARQUE",
                              cenario="cnpj_alfanumerico_nao_embarque")
        self.evento(b, "NAO_EMBARQUE", d(0, 23, 9, 30, 0))
        self.rng = principal

    def aleatorio(self, restantes):
        """One random story: a ticket, maybe with its replacements. Returns the tickets made."""
        rng = self.rng
        rota = weighted(rng, ROUTES)
        x = rng.random()
        if x < 0.10:
            emissao = self.dia(-1, rng.randint(15, self.ultimo_dia(-1)))
        elif x < 0.88:
            emissao = self.dia(0, rng.randint(1, self.ultimo_dia(0)))
        else:
            emissao = self.dia(1, rng.randint(1, 15))
        emissao += dt.timedelta(hours=rng.choice(range(5, 23)), minutes=rng.randrange(60), seconds=rng.randrange(60))
        embarque = self.embarque_depois(emissao)
        if rng.random() < 0.005:
            self.chave_rejeitada(rota, emissao - dt.timedelta(minutes=rng.randrange(1, 30)))
        flags = {}
        if rng.random() < 0.005:
            flags["sem_venda"] = True
        agencia = UNKNOWN_AGENCY if rng.random() < 0.005 else None
        feitos = []
        b = self.novo_bilhete(rota, emissao, embarque, agencia=agencia, **flags)
        feitos.append(b)
        depth = 0
        while True:
            x = rng.random()
            if depth == 0:
                limites = (0.07, 0.12, 0.15, 0.23)
            else:
                limites = (0.05, 0.10, 0.13, 0.15 if depth < 2 else 0.13)
            if x < limites[0]:
                self.cancelar(b)
            elif x < limites[1]:
                b.situacao = "NAO_EMBARQUE"
                self.evento(b, "NAO_EMBARQUE", b.embarque + dt.timedelta(minutes=rng.randrange(20, 1800)))
            elif x < limites[2]:
                b.situacao = "ALTERACAO_POLTRONA"
                span = (b.embarque - b.emissao).total_seconds()
                self.evento(b, "ALTERACAO_POLTRONA", b.emissao + dt.timedelta(seconds=int(span * rng.uniform(0.2, 0.9))))
            elif x < limites[3] and len(feitos) < restantes:
                span = max(1860, int((b.embarque - b.emissao).total_seconds()) - 600)
                emissao = b.emissao + dt.timedelta(seconds=rng.randrange(1800, span))
                tp_sub = weighted(rng, [(1, 80), (2, 10), (3, 10)])[0]
                b = self.substituir(b, emissao, self.embarque_depois(emissao), tp_sub=tp_sub)
                feitos.append(b)
                depth += 1
                continue
            break
        for t in feitos:
            if t.situacao != "CANCELADO" and rng.random() < 0.02:
                t.rejeitado_antes = True
            if t.original is None and rng.random() < 0.002:
                t.msg_nula = True
            if rng.random() < 0.002:
                t.ret_nulo = True
        return feitos

    def embarque_depois(self, emissao):
        rng = self.rng
        x = rng.random()
        if x < 0.35:
            delta = rng.randrange(3600, 12 * 3600)
        elif x < 0.80:
            delta = rng.randrange(12 * 3600, 7 * 86400)
        else:
            delta = rng.randrange(7 * 86400, 45 * 86400)
        t = emissao + dt.timedelta(seconds=delta)
        return t.replace(minute=t.minute // 15 * 15, second=0)

    def cancelar(self, b):
        rng = self.rng
        b.situacao = "CANCELADO"
        if rng.random() < 0.05:  # registered late (refund of an unused ticket)
            quando = b.emissao + dt.timedelta(seconds=rng.randrange(86400, 10 * 86400))
        else:
            limite = max(300, min(20 * 3600, int((b.embarque - b.emissao).total_seconds()) - 600))
            quando = b.emissao + dt.timedelta(seconds=rng.randrange(120, max(121, limite)))
        self.evento(b, "CANCELAMENTO", quando, rejeitado_antes=rng.random() < 0.1)

    def run(self):
        self.cenarios()
        n_cen = len(self.bilhetes)
        if self.n < n_cen:
            sys.exit("generate: --tickets must be at least %d (the fixed scenarios)" % n_cen)
        while len(self.bilhetes) < self.n:
            self.aleatorio(self.n - len(self.bilhetes))
        self.empresa_alfanumerica()
        if self.ibscbs:
            self.ano_2026()
        if self.anomalias:
            self.plantar_anomalias()
        self.numerar()

    def ano_2026(self):
        """The first company's March of 2026 in Rondônia: tickets with the IBS/CBS group, one
        issued without it, a cancelled and a replaced one. Made after the random tickets, so the
        rest of the data is the same with or without them."""
        def d(day, hour):
            return dt.datetime(2026, 3, day, hour, 0, 0)

        r = self.rota
        for day, rota in ((2, r("A", "0001", "0002")), (3, r("A", "0001", "0003")), (4, r("A", "0002", "0005")),
                          (9, r("A", "0001", "0004")), (16, r("A", "0003", "0008"))):
            self.novo_bilhete(rota, d(day, 9), d(day, 15), ibscbs=True, desconto=())
        self.novo_bilhete(r("A", "0001", "0002"), d(5, 10), d(5, 18), cenario="ibscbs_sem_grupo", desconto=())
        b = self.novo_bilhete(r("A", "0001", "0006"), d(10, 8), d(12, 7), "CANCELADO", cenario="ibscbs_cancelado",
                              ibscbs=True, desconto=())
        self.evento(b, "CANCELAMENTO", d(10, 11))
        o = self.novo_bilhete(r("A", "0001", "0003"), d(11, 9), d(14, 7), ibscbs=True, desconto=())
        self.substituir(o, d(12, 10), d(15, 7), cenario="ibscbs_substituicao", ibscbs=True, desconto=())

    def plantar_anomalias(self):
        """Faults for the month's check, one company's worth: each case is found by one check
        (its number), and the near cases (0) by none. Made last, from a stream of their own, so
        the rest of the data is the same with or without them."""
        principal = self.rng
        self.rng = random.Random(self.seed * 7919 + 63)
        e = Empresa(EMPRESA_ANOMALIAS, self.rng)
        e.acrescida = True
        e.ordem = 2
        self.empresas[e.key] = e
        ida, volta, longa = (self.rota(*r[:3]) for r in ROUTES_ANOMALIAS)
        d = self.dia
        # IBS/CBS is due from 2026: its missing group is planted in the first month from then on.
        y9, m9 = max((self.y, self.m), (2026, 1))
        em_2026 = (self.y, self.m) >= (2026, 1)

        def plantar(caso, verificacao, rota, emissao, embarque, situacao="AUTORIZADO", **flags):
            flags.setdefault("ibscbs", em_2026)
            b = self.novo_bilhete(rota, emissao, embarque, situacao, agencia=rota[1], **flags)
            self.plantados.append((caso, verificacao, b))
            return b

        def contingencia(b, atraso_horas):
            b.chave.tp_emis = 2
            b.transmissao = b.emissao + dt.timedelta(hours=atraso_horas)
            return b

        # 1: no authorisation. A contingency ticket not yet sent is counted here once its 24 h
        # are over: the data lies in the past, so every check made now sees them so.
        plantar("sem_autorizacao_recusado", 1, ida, d(0, 3, 9, 0, 0), d(0, 3, 15, 0), anomalia="recusado")
        plantar("sem_autorizacao_204_sem_protocolo", 1, volta, d(0, 4, 9, 0, 0), d(0, 4, 18, 0),
                anomalia="204_sem_protocolo")
        plantar("autorizado_204_com_protocolo", 0, ida, d(0, 5, 9, 0, 0), d(0, 5, 16, 0), anomalia="204_com_protocolo")
        pendentes = [contingencia(plantar(caso, 1, ida, d(0, 20, 10, minuto, 0), d(0, 21, 8, 0),
                                          anomalia="sem_transacao"), 0)
                     for caso, minuto in (("contingencia_pendente_1", 0), ("contingencia_pendente_2", 30))]
        # 2: contingency authorised late (cStat 150); the one sent within its 24 h is not.
        contingencia(plantar("contingencia_fora_do_prazo_1", 2, ida, d(0, 6, 9, 0, 0), d(0, 6, 14, 0),
                             anomalia="150"), 30)
        contingencia(plantar("contingencia_fora_do_prazo_2", 2, longa, d(0, 7, 7, 0, 0), d(0, 7, 13, 0),
                             anomalia="150"), 50)
        contingencia(plantar("contingencia_no_prazo", 0, volta, d(0, 8, 9, 0, 0), d(0, 8, 15, 0)), 3)
        # 4: numbers skipped (one, then three) and a number taken by two keys.
        plantar("numero_pulado", 4, ida, d(0, 9, 9, 0, 0), d(0, 9, 15, 0)).chave.salto = 1
        plantar("numeros_pulados", 4, volta, d(0, 10, 9, 0, 0), d(0, 10, 15, 0)).chave.salto = 3
        plantar("numero_repetido_1", 4, ida, d(0, 11, 9, 0, 0), d(0, 11, 15, 0))
        c = plantar("numero_repetido_2", 4, ida, d(0, 11, 9, 1, 0), d(0, 11, 15, 0)).chave
        c.repete = c.cnpj_com_zero = True
        # 5: cancelled after boarding; not when issued in contingency, nor before boarding.
        for caso, dia, horas in (("cancelado_apos_embarque_1", 12, 2), ("cancelado_apos_embarque_2", 13, 5)):
            b = plantar(caso, 5, ida, d(0, dia, 8, 0, 0), d(0, dia, 14, 0), "CANCELADO")
            self.evento(b, "CANCELAMENTO", b.embarque + dt.timedelta(hours=horas))
        b = contingencia(plantar("contingencia_cancelada_apos_embarque", 0, volta, d(0, 13, 9, 0, 0),
                                 d(0, 13, 16, 0), "CANCELADO"), 1)
        self.evento(b, "CANCELAMENTO", b.embarque + dt.timedelta(hours=3))
        b = plantar("cancelado_antes_do_embarque", 0, longa, d(0, 14, 8, 0, 0), d(0, 14, 19, 0), "CANCELADO")
        self.evento(b, "CANCELAMENTO", b.embarque - dt.timedelta(hours=1))
        # 6: no-boarding more than 24 h after boarding, or before it; 23 h after is in time.
        for caso, verificacao, dia, horas in (("nao_embarque_apos_24h", 6, 15, 30), ("nao_embarque_antes", 6, 16, -2),
                                              ("nao_embarque_no_prazo", 0, 17, 23)):
            b = plantar(caso, verificacao, volta, d(0, dia, 7, 0, 0), d(0, dia, 12, 0), "NAO_EMBARQUE")
            self.evento(b, "NAO_EMBARQUE", b.embarque + dt.timedelta(hours=horas))
        # 7: a situation without its event or its other ticket; a cancellation registered in the
        # next month still counts.
        plantar("cancelado_sem_evento", 7, ida, d(0, 18, 8, 0, 0), d(0, 18, 16, 0), "CANCELADO")
        plantar("nao_embarque_sem_evento", 7, volta, d(0, 18, 9, 0, 0), d(0, 18, 13, 0), "NAO_EMBARQUE")
        plantar("substituido_sem_substituto", 7, longa, d(0, 19, 8, 0, 0), d(0, 19, 20, 0), "SUBSTITUIDO")
        b = plantar("substituto_sem_original", 7, ida, d(0, 19, 9, 0, 0), d(0, 19, 17, 0))
        b.tp_sub = 1
        ano, mes = add_months(self.y, self.m, -1)
        k = "11%02d%02d%s6300100000000110%07d" % (ano % 100, mes, e.cnpj, self.rng.randrange(10 ** 7))
        b.chave_substituida = k + key_dv(k)
        b = plantar("cancelado_no_mes_seguinte", 0, longa, d(0, self.ultimo_dia(0), 20, 0, 0), d(1, 3, 8, 0),
                    "CANCELADO")
        self.evento(b, "CANCELAMENTO", d(1, 1, 8, 0, 0))
        # 8: broken stored documents.
        plantar("mensagem_nula", 8, ida, d(0, 21, 8, 0, 0), d(0, 21, 15, 0), msg_nula=True)
        plantar("resposta_nula", 8, volta, d(0, 21, 9, 0, 0), d(0, 21, 16, 0), ret_nulo=True)
        for dia, caso in enumerate(("mensagem_truncada", "resposta_de_outra_chave", "id_de_outra_chave",
                                    "cnpj_do_emitente_diferente", "bpe_tm"), 22):
            plantar(caso, 8, ida, d(0, dia, 8, 0, 0), d(0, dia, 15, 0), anomalia=caso)
        # 9: no IBS/CBS group from 2026 on.
        for caso, verificacao, dia, grupo in (("ibscbs_ausente_1", 9, 5, False), ("ibscbs_ausente_2", 9, 6, False),
                                               ("ibscbs_presente", 0, 7, True)):
            plantar(caso, verificacao, ida, dt.datetime(y9, m9, dia, 8, 0, 0), dt.datetime(y9, m9, dia, 14, 0, 0),
                    ibscbs=grupo, desconto=())
        self.periodo_anomalias = (d(0, 1).date(), dt.date(*add_months(y9, m9, 1), 1) - dt.timedelta(days=1),
                                  min(b.emissao for b in pendentes) + dt.timedelta(hours=24), len(pendentes))
        self.rng = principal

    def numerar(self):
        # Keys and numbers follow the emission order; each company, state and series counts alone.
        # An added company's rows come after all others.
        self.chaves.sort(key=lambda c: (c.empresa.ordem, c.criada))
        numeros = {}
        for i, c in enumerate(self.chaves, 1):
            c.id = i
            k = (c.empresa.cnpj, c.uf, c.serie)
            if k not in numeros:
                raiz = c.empresa.cnpj[:8]
                numeros[k] = 10000 * (1 + len(numeros)) + 1 + (int(raiz, 10 if raiz.isdigit() else 36) % 97) * 1000
            if c.repete:
                c.numero = numeros[k] - 1
            else:
                numeros[k] += c.salto
                c.numero = numeros[k]
                numeros[k] += 1
            c.montar()
        self.bilhetes.sort(key=lambda b: (b.empresa.ordem, b.emissao, b.seq))
        for i, b in enumerate(self.bilhetes, 1):
            b.id = i
        self.vendas.sort(key=lambda v: (v.ordem, v.quando))
        for i, v in enumerate(self.vendas, 1):
            v.id = i


# --------------------------------------------------------------------------------------------
# XML documents


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def dh(t, uf):
    return t.strftime("%Y-%m-%dT%H:%M:%S") + UTC_OFFSET.get(uf, "-03:00")


def join_lines(lines, sep, trailing):
    text = sep.join(lines)
    return text + sep if trailing else text


def signature(uri, seed_bytes, cert):
    digest = base64.b64encode(hashlib.sha1(seed_bytes).digest()).decode()
    raw = b"".join(hashlib.sha256(seed_bytes + bytes([i])).digest() for i in range(8))
    value = base64.b64encode(raw).decode()
    return [
        '<Signature xmlns="%s">' % DS,
        "<SignedInfo>",
        '<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>',
        '<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>',
        '<Reference URI="#%s">' % uri,
        "<Transforms>",
        '<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>',
        '<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>',
        "</Transforms>",
        '<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/>',
        "<DigestValue>%s</DigestValue>" % digest,
        "</Reference>",
        "</SignedInfo>",
        "<SignatureValue>%s</SignatureValue>" % value,
        "<KeyInfo><X509Data><X509Certificate>%s</X509Certificate></X509Data></KeyInfo>" % cert,
        "</Signature>",
    ]


class Valores:
    """The amounts of one ticket, in cents."""

    def __init__(self, b):
        rota = b.rota
        self.tarifa = rota[3] * b.servico[1] // 100
        self.pedagio = rota[4]
        self.taxa = BOARDING_FEE.get(rota[1], 350)
        self.seguro = 215 + self.tarifa // 200 if b.seguro else 0
        self.outros = 250 if b.outros else 0
        self.vbp = self.tarifa + self.pedagio + self.taxa + self.seguro + self.outros
        d = b.desconto
        self.desconto = (self.tarifa * d[2] + 50) // 100 if d else 0
        self.pgto = self.vbp - self.desconto
        self.gratuidade = bool(d) and d[2] == 100
        uf_ini = LOC_UF[SEC[rota[1]][2]]
        uf_fim = LOC_UF[SEC[rota[2]][2]]
        self.interestadual = uf_ini != uf_fim
        if self.gratuidade:
            self.cst, self.red, self.aliq = "40", None, 0
        elif self.interestadual:
            self.cst, self.red, self.aliq = "00", None, ICMS_INTERESTADUAL
        else:
            self.aliq, self.red = ICMS_INTERNO.get(uf_ini, (1700, None))
            self.cst = "20" if self.red else "00"
        self.bc = self.pgto if self.red is None else (self.pgto * (10000 - self.red) + 5000) // 10000
        self.icms = (self.bc * self.aliq + 5000) // 10000
        if b.pagamento == "01":
            self.vpag = -(-self.pgto // 1000) * 1000 if self.pgto % 1000 else self.pgto
        else:
            self.vpag = self.pgto
        self.troco = self.vpag - self.pgto
        if b.ibscbs:
            # The base leaves the ICMS out; in 2026 the total of the document is the ticket's own.
            self.base_ibscbs = self.pgto - self.icms
            self.ibs_uf, self.ibs_mun, self.cbs = (
                (self.base_ibscbs * rate + 5000) // 10000 for rate in IBSCBS_2026[2:])


def bpe_xml(b, key_of_original):
    e = b.empresa
    c = b.chave
    rota = b.rota
    v = Valores(b)
    orig_name, _, orig_loc = SEC[rota[1]]
    dest_name, _, dest_loc = SEC[rota[2]]
    uf_ini, uf_fim = LOC_UF[orig_loc], LOC_UF[dest_loc]
    tz_uf = uf_ini
    loc_emit = e.cidade
    xpercurso = "%s - %s" % (orig_loc, dest_loc)
    id_attr = "BPe" + c.chave
    seat = b.poltrona
    lines = [
        XML_DECL,
        '<BPe xmlns="%s">' % NS,
        '<infBPe versao="1.00" Id="%s">' % id_attr,
        "<ide><cUF>%02d</cUF><tpAmb>1</tpAmb><mod>63</mod><serie>%d</serie><nBP>%d</nBP><cBP>%08d</cBP>"
        "<cDV>%s</cDV><modal>1</modal><dhEmi>%s</dhEmi><tpEmis>%d</tpEmis><verProc>%s</verProc>"
        "<tpBPe>%s</tpBPe><indPres>%s</indPres><UFIni>%s</UFIni><cMunIni>%d</cMunIni><UFFim>%s</UFFim>"
        "<cMunFim>%d</cMunFim>%s</ide>" % (
            UF_CODE[c.uf], c.serie, c.numero, c.cbp, c.chave[-1],
            dh(b.emissao, tz_uf), c.tp_emis, VER_PROC, "3" if key_of_original is not None else "0",
            "2" if b.agencia == INTERNET_AGENCY else "1", uf_ini, LOC_MUN[orig_loc], uf_fim, LOC_MUN[dest_loc],
            "" if c.tp_emis == 1 else "<dhCont>%s</dhCont><xJust>%s</xJust>" % (
                dh(b.emissao - dt.timedelta(minutes=15), tz_uf), XJUST_CONTINGENCIA)),
        "<emit>",
        "<CNPJ>%s</CNPJ><IE>%s</IE><xNome>%s</xNome><xFant>%s</xFant><CRT>3</CRT>" % (
            e.cnpj, e.ie, esc(e.nome), esc(e.fantasia)),
        "<enderEmit><xLgr>%s</xLgr><nro>%s</nro><xBairro>%s</xBairro><cMun>%d</cMun><xMun>%s</xMun>"
        "<CEP>%s</CEP><UF>%s</UF></enderEmit>" % (
            esc(e.ender[0]), e.ender[1], esc(e.ender[2]), LOC_MUN[loc_emit], loc_emit, e.ender[3], e.uf),
        "<TAR>%s</TAR>" % e.tar,
        "</emit>",
    ]
    if key_of_original is not None:
        lines.append("<infBPeSub><chBPe>%s</chBPe><tpSub>%d</tpSub></infBPeSub>" % (key_of_original, b.tp_sub))
    lines += [
        "<infPassagem>",
        "<cLocOrig>%s</cLocOrig><xLocOrig>%s</xLocOrig><cLocDest>%s</cLocDest><xLocDest>%s</xLocDest>" % (
            rota[1], orig_loc, rota[2], dest_loc),
        "<dhEmb>%s</dhEmb><dhValidade>%s</dhValidade>" % (
            dh(b.embarque, tz_uf), dh(b.embarque.replace(year=b.embarque.year + 1) if not
                                     (b.embarque.month == 2 and b.embarque.day == 29) else b.embarque, tz_uf)),
        "<infPassageiro><xNome>%s</xNome><CPF>%s</CPF><tpDoc>1</tpDoc><nDoc>%s</nDoc></infPassageiro>" % (
            b.passageiro, b.cpf, b.cpf[:7]),
        "</infPassagem>",
        "<infViagem><cPercurso>%s%s</cPercurso><xPercurso>%s</xPercurso><tpViagem>00</tpViagem>"
        "<tpServ>%d</tpServ><tpAcomodacao>1</tpAcomodacao><tpTrecho>1</tpTrecho><dhViagem>%s</dhViagem>"
        "<prefixo>%s-%s</prefixo><poltrona>%d</poltrona><plataforma>%d</plataforma></infViagem>" % (
            rota[1], rota[2], xpercurso, b.servico[0], dh(b.embarque, tz_uf), UF_CODE[uf_ini],
            rota[1] + rota[2], seat, 1 + seat % 12),
        "<infValorBPe>",
        "<vBP>%s</vBP><vDesconto>%s</vDesconto><vPgto>%s</vPgto><vTroco>%s</vTroco>" % (
            money(v.vbp), money(v.desconto), money(v.pgto), money(v.troco)),
    ]
    if b.desconto:
        lines.append("<tpDesconto>%s</tpDesconto><xDesconto>%s</xDesconto>" % (b.desconto[0], b.desconto[1]))
    for tp, val in (("01", v.tarifa), ("02", v.pedagio), ("03", v.taxa), ("04", v.seguro), ("99", v.outros)):
        if val or tp == "01":
            lines.append("<Comp><tpComp>%s</tpComp><vComp>%s</vComp></Comp>" % (tp, money(val)))
    lines.append("</infValorBPe>")
    if v.cst == "40":
        icms = "<ICMS45><CST>40</CST></ICMS45>"
    elif v.cst == "20":
        icms = "<ICMS20><CST>20</CST><pRedBC>%s</pRedBC><vBC>%s</vBC><pICMS>%s</pICMS><vICMS>%s</vICMS></ICMS20>" % (
            pct(v.red), money(v.bc), pct(v.aliq), money(v.icms))
    else:
        icms = "<ICMS00><CST>00</CST><vBC>%s</vBC><pICMS>%s</pICMS><vICMS>%s</vICMS></ICMS00>" % (
            money(v.bc), pct(v.aliq), money(v.icms))
    ibscbs = ""
    if b.ibscbs:
        cst, classe, p_uf, p_mun, p_cbs = IBSCBS_2026
        ibscbs = ("<IBSCBS><CST>%s</CST><cClassTrib>%s</cClassTrib><gIBSCBS><vBC>%s</vBC>"
                  "<gIBSUF><pIBSUF>%s</pIBSUF><vIBSUF>%s</vIBSUF></gIBSUF>"
                  "<gIBSMun><pIBSMun>%s</pIBSMun><vIBSMun>%s</vIBSMun></gIBSMun><vIBS>%s</vIBS>"
                  "<gCBS><pCBS>%s</pCBS><vCBS>%s</vCBS></gCBS></gIBSCBS></IBSCBS><vTotDFe>%s</vTotDFe>") % (
            cst, classe, money(v.base_ibscbs), pct4(p_uf), money(v.ibs_uf), pct4(p_mun), money(v.ibs_mun),
            money(v.ibs_uf + v.ibs_mun), pct4(p_cbs), money(v.cbs), money(v.vbp))
    lines += [
        "<imp><ICMS>%s</ICMS><vTotTrib>%s</vTotTrib>%s</imp>" % (icms, money(v.icms), ibscbs),
        "<pag><tPag>%s</tPag><vPag>%s</vPag></pag>" % (b.pagamento, money(v.vpag)),
        "<infAdic><infCpl>Poltrona %d. Apresente-se com 30 minutos de antecedência.</infCpl></infAdic>" % seat,
        "</infBPe>",
        "<infBPeSupl><qrCodBPe><![CDATA[https://dfe-portal.svrs.rs.gov.br/bpe/qrCode?chBPe=%s&tpAmb=1]]>"
        "</qrCodBPe></infBPeSupl>" % c.chave,
    ]
    lines += signature(id_attr, c.chave.encode(), e.cert)
    lines.append("</BPe>")
    return join_lines(lines, b.estilo, b.quebra_final), v


def bilhete_recusado(c):
    """The ticket whose message a key that was never authorised carried. Drawn from a stream of
    its own, so the other rows do not depend on it."""
    rng = random.Random(c.cbp)
    b = Bilhete()
    b.empresa, b.rota, b.chave, b.agencia = c.empresa, c.rota, c, c.rota[1]
    b.emissao = c.criada
    b.embarque = (c.criada + dt.timedelta(hours=rng.randrange(2, 30))).replace(minute=0, second=0)
    b.original = b.tp_sub = b.desconto = None
    b.passageiro = "%s %s %s" % (rng.choice(NOMES), rng.choice(SOBRENOMES), rng.choice(SOBRENOMES))
    b.cpf = cpf(rng)
    b.poltrona = rng.randrange(1, 47)
    b.servico = SERVICOS[0]
    b.seguro = b.outros = b.ibscbs = False
    b.pagamento = "01"
    b.estilo, b.quebra_final = "", False
    return b


MOTIVOS = {100: "Autorizado o uso do BP-e", 150: "Autorizado o uso do BP-e, autorização concedida fora de prazo",
           204: "Rejeição: Duplicidade de BP-e"}


def ret_bpe_xml(b, protocolo, recebido, cstat=100, chave=None):
    """The answer that authorised a ticket. A 204 (a second transmission) carries the first one's
    protocol; `chave` puts another key in the protocol."""
    c = b.chave
    uf = c.uf
    cstat_prot = 100 if cstat == 204 else cstat
    return join_lines([
        XML_DECL,
        '<retBPe versao="1.00" xmlns="%s">' % NS,
        "<tpAmb>1</tpAmb><cUF>%02d</cUF><verAplic>%s</verAplic><cStat>%d</cStat>"
        "<xMotivo>%s</xMotivo>" % (UF_CODE[uf], VER_APLIC, cstat, MOTIVOS[cstat]),
        '<protBPe versao="1.00"><infProt Id="ID%s"><tpAmb>1</tpAmb><verAplic>%s</verAplic><chBPe>%s</chBPe>'
        "<dhRecbto>%s</dhRecbto><nProt>%s</nProt><digVal>%s</digVal><cStat>%d</cStat>"
        "<xMotivo>%s</xMotivo></infProt></protBPe>" % (
            protocolo, VER_APLIC, chave or c.chave, dh(recebido, uf), protocolo,
            base64.b64encode(hashlib.sha1(c.chave.encode()).digest()).decode(), cstat_prot, MOTIVOS[cstat_prot]),
        "</retBPe>",
    ], b.estilo, b.quebra_final)


NAO_AUTORIZADOS = ("recusado", "204_sem_protocolo", "sem_transacao")


def transacao_anomala(b, quando, msg):
    """Sucesso, cStat, motivo, message and answer of a planted ticket's transmission."""
    c = b.chave
    if b.anomalia == "recusado":
        cstat, motivo = REJEICOES_BPE[0]
        return 0, cstat, motivo, msg, ret_rejeicao_xml(c.uf, cstat, motivo, b.estilo)
    if b.anomalia == "204_sem_protocolo":
        return 1, 204, MOTIVOS[204], msg, ret_rejeicao_xml(c.uf, 204, MOTIVOS[204], b.estilo)
    recebido = quando + dt.timedelta(seconds=1)
    if b.anomalia in ("204_com_protocolo", "150"):
        cstat = int(b.anomalia[:3])
        return 1, cstat, MOTIVOS[cstat], msg, ret_bpe_xml(b, b.protocolo, recebido, cstat)
    ret = ret_bpe_xml(b, b.protocolo, recebido)
    outra = cnpj_dv("43917562" + "0001")
    if b.anomalia == "mensagem_truncada":
        msg = msg[:len(msg) // 2]
    elif b.anomalia == "resposta_de_outra_chave":
        ret = ret_bpe_xml(b, b.protocolo, recebido, chave=c.chave.replace(c.empresa.cnpj, outra))
    elif b.anomalia == "id_de_outra_chave":
        k = c.chave[:25] + "%09d" % (c.numero + 500) + c.chave[34:43]
        msg = msg.replace('Id="BPe%s"' % c.chave, 'Id="BPe%s"' % (k + key_dv(k)))
    elif b.anomalia == "cnpj_do_emitente_diferente":
        msg = msg.replace("<CNPJ>%s</CNPJ>" % c.empresa.cnpj, "<CNPJ>%s</CNPJ>" % outra, 1)
    elif b.anomalia == "bpe_tm":
        msg = msg.replace("<BPe xmlns=", "<BPeTM xmlns=", 1).replace("</BPe>", "</BPeTM>")
    return 1, 100, MOTIVOS[100], msg, ret


def ret_rejeicao_xml(uf, cstat, motivo, sep):
    return sep.join([
        XML_DECL,
        '<retBPe versao="1.00" xmlns="%s">' % NS,
        "<tpAmb>1</tpAmb><cUF>%02d</cUF><verAplic>%s</verAplic><cStat>%d</cStat><xMotivo>%s</xMotivo>" % (
            UF_CODE[uf], VER_APLIC, cstat, motivo),
        "</retBPe>",
    ])


def evento_xml(b, ev, nprot_bpe):
    c = b.chave
    tp, det, desc, _ = EVENTOS[ev.tipo]
    id_attr = "ID%s%s01" % (tp, c.chave)
    if ev.tipo == "ALTERACAO_POLTRONA":
        detalhe = "<%s><descEvento>%s</descEvento><nProt>%s</nProt><poltrona>%d</poltrona></%s>" % (
            det, desc, nprot_bpe, 1 + (b.poltrona + 7) % 46, det)
    else:
        detalhe = "<%s><descEvento>%s</descEvento><nProt>%s</nProt><xJust>%s</xJust></%s>" % (
            det, desc, nprot_bpe, ev.just, det)
    lines = [
        XML_DECL,
        '<eventoBPe versao="1.00" xmlns="%s">' % NS,
        '<infEvento Id="%s">' % id_attr,
        "<cOrgao>%02d</cOrgao><tpAmb>1</tpAmb><CNPJ>%s</CNPJ><chBPe>%s</chBPe><dhEvento>%s</dhEvento>"
        "<tpEvento>%s</tpEvento><nSeqEvento>1</nSeqEvento>" % (
            UF_CODE[c.uf], b.empresa.cnpj, c.chave, dh(ev.quando, c.uf), tp),
        '<detEvento versaoEvento="1.00">%s</detEvento>' % detalhe,
        "</infEvento>",
    ]
    lines += signature(id_attr, (c.chave + tp).encode(), b.empresa.cert)
    lines.append("</eventoBPe>")
    return join_lines(lines, b.estilo, b.quebra_final)


def ret_evento_xml(b, ev, protocolo):
    c = b.chave
    tp, _, _, xevento = EVENTOS[ev.tipo]
    return join_lines([
        XML_DECL,
        '<retEventoBPe versao="1.00" xmlns="%s">' % NS,
        '<infEvento Id="ID%s">' % protocolo,
        "<tpAmb>1</tpAmb><verAplic>%s</verAplic><cOrgao>%02d</cOrgao><cStat>135</cStat>"
        "<xMotivo>Evento registrado e vinculado a BP-e</xMotivo><chBPe>%s</chBPe><tpEvento>%s</tpEvento>"
        "<xEvento>%s</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>%s</dhRegEvento><nProt>%s</nProt>" % (
            VER_APLIC, UF_CODE[c.uf], c.chave, tp, xevento, dh(ev.quando + dt.timedelta(seconds=2), c.uf), protocolo),
        "</infEvento>",
        "</retEventoBPe>",
    ], b.estilo, b.quebra_final)


# --------------------------------------------------------------------------------------------
# Output


def field(v):
    if v is None:
        return "\\N"
    if isinstance(v, str):
        if "\\" in v or "\t" in v or "\n" in v or "\r" in v:
            v = v.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")
        return v
    if isinstance(v, dt.datetime):
        return v.strftime("%Y-%m-%d %H:%M:%S")
    return str(v)


class Table:
    def __init__(self, out, schema, name, columns):
        self.schema, self.name, self.columns = schema, name, columns
        self.path = os.path.join(out, "%s.%s.tsv" % (schema, name))
        self.f = open(self.path, "w", encoding="utf-8", newline="\n")
        self.rows = 0

    def add(self, *values):
        self.f.write("\t".join(map(field, values)))
        self.f.write("\n")
        self.rows += 1

    def close(self):
        self.f.close()


def write_all(g, out):
    tables = {}

    def table(schema, name, *columns):
        t = Table(out, schema, name, columns)
        tables[(schema, name)] = t
        return t

    t = table("bilhetagem", "Pais", "Id", "Nome", "CodigoBacen")
    for row in PAISES:
        t.add(*row)
    t = table("bilhetagem", "PaisRegiao", "Id", "Pais_Id", "Nome")
    for row in REGIOES:
        t.add(*row)
    t = table("bilhetagem", "UF", "Id", "CodigoIBGE", "Sigla", "Nome", "PaisRegiao_Id")
    for code, sigla, nome in sorted(UFS, key=lambda u: u[1]):
        t.add(BIL_UF_ID[sigla], code, sigla, nome, code // 10)
    t = table("BPe", "UF", "Id", "CodigoIBGE", "Sigla", "Nome", "PaisRegiao_Id")
    for code, sigla, nome in UFS:
        t.add(BPE_UF_ID[sigla], code, sigla, nome, code // 10)
    t = table("bilhetagem", "Localidade", "Id", "Nome", "UF_Id", "CodigoIBGE")
    for nome, uf, mun in LOCALIDADES:
        t.add(LOC_ID[nome], nome, BIL_UF_ID[uf] if uf else None, mun)
    t = table("bilhetagem", "Pessoa", "Id", "Nome", "NomeFantasia", "CNPJCPF", "Tipo")
    for i, e in enumerate(g.empresas.values(), 1):
        e.pessoa_id = i
        t.add(i, e.nome, e.fantasia, e.cnpj, "J")
    t = table("bilhetagem", "Seccionamento", "Id", "Codigo", "Nome", "Tipo", "Localidade_Id", "Pessoa_Id",
              "CEEM", "CEEMResponsavel")
    for i, (codigo, nome, tipo, loc, dono) in enumerate(SECCIONAMENTOS, 1):
        ceem = 11000 + i * 7 if tipo in ("RODOVIARIA", "AGENCIA") else None
        t.add(i, codigo, nome, tipo, LOC_ID[loc] if loc else None,
              g.empresas[dono].pessoa_id if dono else None, ceem, 11000 + 7 if ceem and i % 3 else None)

    t = table("BPe", "ChaveAcesso", "Id", "IBGEUF", "AnoMes", "CNPJ", "Modelo", "Serie", "Numero",
              "TipoEmissao", "CodigoNumerico", "DataHoraCriacao")
    for c in g.chaves:
        t.add(c.id, UF_CODE[c.uf], c.criada.strftime("%y%m"),
              c.empresa.cnpj if c.cnpj_com_zero else cnpj_gravado(c.empresa.cnpj), "63", c.serie, c.numero, c.tp_emis,
              c.cbp, c.criada)

    # Every message in time order gets the next transaction id and, when accepted, a protocol.
    bilhete_da_chave = {b.chave.id: b for b in g.bilhetes}
    msgs = []  # (time, order, kind, object)
    for c in g.chaves:
        if c.id not in bilhete_da_chave:
            msgs.append((c.criada, 0, "bpe_rejeitado_so", c))
    for b in g.bilhetes:
        if b.rejeitado_antes:
            msgs.append((b.emissao - dt.timedelta(seconds=45), 0, "bpe_rejeitado", b))
        if b.anomalia != "sem_transacao":
            msgs.append((b.transmissao, 1, "bpe", b))
        if b.evento is not None:
            if b.evento.rejeitado_antes:
                msgs.append((b.evento.quando - dt.timedelta(minutes=5), 2, "evento_rejeitado", b))
            msgs.append((b.evento.quando, 3, "evento", b))
    msgs.sort(key=lambda m: (m[3].empresa.ordem, m[0], m[1]))

    proto = {}
    seq = 0
    for i, (quando, _, kind, obj) in enumerate(msgs, 1):
        if kind == "bpe":
            obj.tx_id = i
        elif kind == "evento":
            obj.evento.tx_id = i
        if kind == "evento" or kind == "bpe" and obj.anomalia not in NAO_AUTORIZADOS:
            seq += 1
            uf = obj.chave.uf
            p = "1%02d%s%010d" % (UF_CODE[uf], quando.strftime("%y"), 2400000 + seq)
            if kind == "bpe":
                obj.protocolo = p
            else:
                obj.evento.protocolo = p

    totals = {"vbp": 0, "bc": 0, "icms": 0}
    tx = table("BPe", "Transacao", "Id", "ChaveAcesso_Id", "Tipo", "Sucesso", "DataHora", "CodigoStatus", "Motivo",
               "Mensagem", "RetornoWebService")
    # Seeded by the original companies' messages only: an added company changes none of theirs.
    rng = random.Random(g.n * 7919 + sum(1 for m in msgs if not m[3].empresa.acrescida))
    for i, (quando, _, kind, obj) in enumerate(msgs, 1):
        if kind == "bpe_rejeitado_so":
            cstat, motivo = REJEICOES_BPE[2]
            msg, _ = bpe_xml(bilhete_recusado(obj), None)
            tx.add(i, obj.id, "BPE", 0, quando, cstat, motivo, msg, ret_rejeicao_xml(obj.uf, cstat, motivo, ""))
        elif kind == "bpe_rejeitado":
            cstat, motivo = rng.choice(REJEICOES_BPE[:2])
            key_orig = obj.original.chave.chave if obj.original is not None else obj.chave_substituida
            msg, _ = bpe_xml(obj, key_orig)
            tx.add(i, obj.chave.id, "BPE", 0, quando, cstat, motivo, msg,
                   ret_rejeicao_xml(obj.chave.uf, cstat, motivo, obj.estilo))
        elif kind == "bpe":
            key_orig = obj.original.chave.chave if obj.original is not None else obj.chave_substituida
            msg, v = bpe_xml(obj, key_orig)
            if obj.venda is not None and obj.original is None:
                obj.venda.valor = v.pgto
            totals["vbp"] += v.vbp
            totals["bc"] += v.bc
            totals["icms"] += v.icms
            if obj.anomalia is not None:
                sucesso, cstat, motivo, msg, ret = transacao_anomala(obj, quando, msg)
                tx.add(i, obj.chave.id, "BPE", sucesso, quando, cstat, motivo, msg, ret)
                continue
            ret = None if obj.ret_nulo else ret_bpe_xml(obj, obj.protocolo, quando + dt.timedelta(seconds=1))
            tx.add(i, obj.chave.id, "BPE", 1, quando, 100, "Autorizado o uso do BP-e",
                   None if obj.msg_nula else msg, ret)
        elif kind == "evento_rejeitado":
            cstat, motivo = rng.choice(REJEICOES_EVENTO)
            tx.add(i, obj.chave.id, "EVENTO", 0, quando, cstat, motivo, evento_xml(obj, obj.evento, obj.protocolo),
                   ret_rejeicao_xml(obj.chave.uf, cstat, motivo, obj.estilo))
        else:
            ev = obj.evento
            tx.add(i, obj.chave.id, "EVENTO", 1, quando, 135, "Evento registrado e vinculado a BP-e",
                   evento_xml(obj, ev, obj.protocolo), ret_evento_xml(obj, ev, ev.protocolo))

    t = table("BPe", "BPe", "Id", "ChaveAcesso_Id", "Transacao_Id", "DataHoraEmissao", "DataHoraEmbarque", "Situacao",
              "TipoSubstituicao", "BPESubstituido_Id", "Protocolo", "Poltrona")
    for b in g.bilhetes:
        t.add(b.id, b.chave.id, b.tx_id, b.emissao, b.embarque, b.situacao, b.tp_sub,
              b.original.id if b.original is not None else None, b.protocolo, b.poltrona)

    eventos = sorted((b for b in g.bilhetes if b.evento is not None),
                     key=lambda b: (b.empresa.ordem, b.evento.quando, b.id))
    t = table("BPe", "Evento", "Id", "ChaveAcesso_Id", "Transacao_Id", "TipoEvento", "DataHoraRegistro", "Sequencia",
              "Protocolo", "Justificativa")
    for i, b in enumerate(eventos, 1):
        ev = b.evento
        t.add(i, b.chave.id, ev.tx_id, ev.tipo, ev.quando, 1, ev.protocolo, ev.just)

    t = table("Pakto", "MSGPA50", "Id", "CodAgExt", "CodOrig", "CodDes", "DataHoraVenda", "DataHoraViagem",
              "Poltrona", "Valor")
    for v in g.vendas:
        t.add(v.id, v.agencia, v.orig, v.dest, v.quando, v.viagem, v.poltrona,
              money(v.valor) if v.valor is not None else None)

    t = table("bilhetagem", "VendaItemBPe", "Id", "MSGPA50_Id", "ChaveAcesso", "DataHoraInclusao")
    i = 0
    for b in g.bilhetes:
        if b.venda is not None:
            i += 1
            t.add(i, b.venda.id, b.chave.chave, b.emissao + dt.timedelta(seconds=3))

    for t in tables.values():
        t.close()
    return tables, totals


def write_load_sql(out, tables):
    def lit(s):
        return "'" + s.replace("\\", "\\\\").replace("'", "\\'") + "'"

    lines = ["SET SESSION foreign_key_checks = 0, unique_checks = 0;"]
    for t in tables.values():
        lines.append("TRUNCATE TABLE %s.%s;" % (t.schema, t.name))
    for t in tables.values():
        lines.append("LOAD DATA LOCAL INFILE %s INTO TABLE %s.%s CHARACTER SET utf8mb4 "
                     "FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (%s);" % (
                         lit(os.path.abspath(t.path)), t.schema, t.name, ", ".join(t.columns)))
    lines.append("SET SESSION foreign_key_checks = 1, unique_checks = 1;")
    lines.append("ANALYZE TABLE %s;" % ", ".join("%s.%s" % (t.schema, t.name) for t in tables.values()))
    with open(os.path.join(out, "load.sql"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--tickets", type=int, default=300, help="number of BPe rows (default 300)")
    ap.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    ap.add_argument("--month", default="2024-12", help="base month YYYY-MM (default 2024-12)")
    ap.add_argument("--out", required=True, help="folder for the .tsv files and load.sql")
    ap.add_argument("--ibscbs", action="store_true", help="also tickets of March 2026 with the IBS/CBS group")
    ap.add_argument("--anomalias", action="store_true",
                    help="also a company whose tickets hold faults the month's check finds, listed in summary.json")
    args = ap.parse_args()
    year, month = (int(x) for x in args.month.split("-"))
    os.makedirs(args.out, exist_ok=True)

    g = Generator(args.tickets, args.seed, year, month, args.ibscbs, args.anomalias)
    g.run()
    tables, totals = write_all(g, args.out)
    write_load_sql(args.out, tables)

    situacoes = {s: 0 for s in SITUACOES}
    for b in g.bilhetes:
        situacoes[b.situacao] += 1
    summary = {
        "tickets": len(g.bilhetes), "seed": args.seed, "month": args.month,
        "rows": {"%s.%s" % k: t.rows for k, t in tables.items()},
        "situacoes": situacoes,
        "cenarios": {b.cenario: {"BPe_Id": b.id, "ChaveAcesso": b.chave.chave} for b in g.bilhetes if b.cenario},
        "totais_centavos": totals,
    }
    if g.anomalias:
        inicio, fim, pendentes_ate, pendentes = g.periodo_anomalias
        achados = {str(n): 0 for n in range(1, 10)}
        for _, verificacao, _ in g.plantados:
            if verificacao:
                achados[str(verificacao)] += 1
        # A number under two keys is found once per key; each gap once.
        summary["anomalias"] = {
            "CNPJ": g.empresas["F"].cnpj, "UF": "RO", "inicio": inicio.isoformat(), "fim": fim.isoformat(),
            "achados": achados,
            # Checked before this time, the contingency tickets not yet sent are still within
            # their 24 h: found by check 3 instead of check 1.
            "contingencia_pendente": {"conferido_antes_de": pendentes_ate.isoformat(sep=" "), "quantos": pendentes},
            "casos": {caso: {"verificacao": verificacao, "BPe_Id": b.id, "ChaveAcesso": b.chave.chave}
                      for caso, verificacao, b in g.plantados},
        }
    with open(os.path.join(args.out, "summary.json"), "w", encoding="utf-8") as f:
        json.dump(summary, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
