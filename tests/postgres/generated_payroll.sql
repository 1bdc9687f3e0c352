-- A generated payroll: {LOANS} loans of three kinds, 0 to 12 movements a loan, whose balances
-- are often below what the movements and the installment add up to, so that the movement total
-- decides the capital row. The movements' amounts are in 1/{PARTS} units: in cents (100) their
-- sum depends on the order in which they are added; in quarters (4) every sum is exact in any
-- order. {FECHA} is the movement's date made from m.j, its place among the loan's movements:
-- with ties, movements 1, 5 and 9 of a loan fall on one date, and so do 2, 6, 10 and the
-- others; without, each has a date of its own. Whoever runs this text writes the three in (the
-- tests, bench/tie_order.sh).
INSERT INTO TNM VALUES ('MEN', 30.0, 1000.0, 30.0);
INSERT INTO CPR VALUES ('2024-01', 'MEN', '2024-01-01', '2024-01-31');
INSERT INTO CMP VALUES ('S1', 'K01', 'I01', 0.0, 'A01', 0.0), ('S2', 'K02', 'I02', 0.0, '', 0.0),
  ('S3', 'K03', '', 0.0, '', 0.0);
INSERT INTO VARIABLES VALUES ('I01', 'MSP:TpCalcInt', 'N'), ('I02', 'MSP:TpCalcInt', 'D'), ('K02', 'MSP:Debug', 'X');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {LOANS})
INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota,
                 Porc_Cargo, Base_Dias)
SELECT printf('E%05d', i / 2), printf('L-%05d', i), 'S' || (1 + i % 3), '2023-06-15', 10000.0 + i % 5000,
       CASE WHEN i % 3 = 2 THEN 9990.0 ELSE 0.0 END, substr('AVP', 1 + (i / 3) % 3, 1), 12.0 + (i % 7) / 4.0, 0,
       CASE WHEN i % 2 = 0 THEN '2023-12-01' END, 300.0 + i % 200, CASE WHEN i % 3 = 0 THEN 2.0 ELSE 0.0 END,
       CASE WHEN i % 2 = 0 THEN 'J' ELSE '' END
FROM n;
INSERT INTO HSL (EMPLEADO, Base) SELECT DISTINCT EMPLEADO, 3000.0 + length(EMPLEADO) FROM MSP;
INSERT INTO BALANCES (EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo)
SELECT MSP.EMPLEADO, MSP.N_PRESTAMO, CMP.CPTO_K, 200.0 + MSP.rowid % 3000 + 0.37 FROM MSP JOIN CMP ON CMP.CMP = MSP.CMP;
WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < 12)
INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca)
SELECT MSP.EMPLEADO, MSP.N_PRESTAMO, {FECHA}, 40.0 + ((MSP.rowid * 37 + m.j * 1009) % 9000) / {PARTS}.0,
       CASE WHEN m.j % 4 = 0 THEN 5.0 + 55 / {PARTS}.0 ELSE 0.0 END, CASE WHEN m.j % 9 = 0 THEN '' ELSE 'X' END
FROM MSP JOIN m ON m.j <= (MSP.rowid * 2654435761) % 13
ORDER BY MSP.rowid, m.j;
