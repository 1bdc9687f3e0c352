-- A generated payroll for the liquidation benchmark: :loans loans of one employee each, in
-- three concept sets (normal interest with a charge, elapsed-days interest, no interest), of
-- classes A, V and P, with 0 to 20 movements a loan (10 on average). Fixed: the same
-- database every time. Run on an empty database of the host's schema with the sqlite3 shell,
-- after `.parameter set :loans N`.
BEGIN;
INSERT INTO TNM VALUES ('MEN', 30.0, 1000.0, 30.0);
INSERT INTO CPR VALUES ('2024-01', 'MEN', '2024-01-01', '2024-01-31');
INSERT INTO CMP VALUES ('S1', 'K01', 'I01', 0.0, 'A01', 0.0),
                       ('S2', 'K02', 'I02', 0.0, '', 0.0),
                       ('S3', 'K03', '', 0.0, '', 0.0);
INSERT INTO VARIABLES VALUES ('I01', 'MSP:TpCalcInt', 'N'), ('I02', 'MSP:TpCalcInt', 'D');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :loans)
INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota,
                 Porc_Cargo, Base_Dias)
SELECT printf('E%07d', i), printf('L-%07d', i), 'S' || (1 + i % 3), '2023-06-15', 10000.0 + i % 5000,
       CASE WHEN i % 3 = 2 THEN 9990.0 ELSE 0.0 END, substr('AVP', 1 + (i / 3) % 3, 1), 12.0, 0,
       CASE WHEN i % 2 = 0 THEN '2023-12-01' END, 300.0 + i % 200, CASE WHEN i % 3 = 0 THEN 2.0 ELSE 0.0 END,
       CASE WHEN i % 2 = 0 THEN 'J' ELSE '' END
FROM n;
INSERT INTO HSL (EMPLEADO, Base) SELECT EMPLEADO, 3000.0 + rowid % 1000 FROM MSP;
INSERT INTO BALANCES (EMPLEADO, N_PRESTAMO, CONCEPTO, Saldo)
SELECT MSP.EMPLEADO, MSP.N_PRESTAMO, CMP.CPTO_K, 20000.0 + MSP.rowid % 7000 FROM MSP JOIN CMP ON CMP.CMP = MSP.CMP;
WITH RECURSIVE m(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM m WHERE j < 20)
INSERT INTO LIB (EMPLEADO, N_PRESTAMO, FECHA, Valor, Abono, Marca)
SELECT MSP.EMPLEADO, MSP.N_PRESTAMO, printf('2023-%02d-%02d', 1 + m.j % 12, 1 + (m.j * 7) % 28), 40.0 + m.j,
       CASE WHEN m.j % 4 = 0 THEN 5.0 ELSE 0.0 END, CASE WHEN m.j % 9 = 0 THEN '' ELSE 'X' END
FROM MSP JOIN m ON m.j <= (MSP.rowid * 2654435761) % 21
ORDER BY MSP.rowid, m.j;
COMMIT;
ANALYZE;
