-- A small clean payroll for the tests of bad data: each test breaks one thing in a copy.
-- One loan number holds a comma and a quote, as CSV must quote them.
INSERT INTO TNM VALUES ('MEN', 30.0, 1000.0, 30.0);
INSERT INTO CPR VALUES ('2024-01', 'MEN', '2024-01-01', '2024-01-31');
INSERT INTO CMP VALUES ('PERS', 'K01', 'I01', 0.0, 'A01', 1000.0);
INSERT INTO CMP VALUES ('CASA', 'K02', 'I02', 0.0, '', 0.0);
INSERT INTO CMP VALUES ('ANTI', 'K04', 'I04', 0.0, '', 0.0);
INSERT INTO VARIABLES VALUES ('K01', 'MSP:BaseDev', 'S'), ('I01', 'MSP:TpCalcInt', 'N'),
  ('K02', 'MSP:BaseDev', 'S'), ('I02', 'MSP:TpCalcInt', 'D'), ('K04', 'MSP:BaseDev', 'S');
INSERT INTO SYSTEM_VARIABLES VALUES ('MSP:TpCalcInt', 'N');
INSERT INTO HSL VALUES ('E01', 3000.0), ('E02', 2500.0), ('E03', 4100.5);
INSERT INTO MSP (EMPLEADO, N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota, Porc_Cargo, Base_Dias)
VALUES ('E01', 'L-1', 'PERS', '2023-03-01', 6000.0, 0.0, 'A', 18.0, 0, NULL, 250.0, 1.0, 'J'),
       ('E01', 'L-2', 'CASA', '2022-06-15', 90000.0, 0.0, 'A', 9.0, 30, '2023-12-31', 900.0, 0.0, '360'),
       ('E02', 'L-3', 'ANTI', '2023-11-20', 1200.0, 900.0, 'P', 0.0, 0, NULL, 300.0, 0.0, ''),
       ('E03', 'L,4 "x"', 'PERS', '2023-05-10', 4000.0, 0.0, 'A', 20.0, 0, NULL, 200.0, 0.5, '360'),
       ('E03', 'L-5', 'CASA', '2023-12-05', 50000.0, 0.0, 'V', 8.0, 0, NULL, 700.0, 0.0, 'J');
INSERT INTO BALANCES VALUES ('E01', 'L-1', 'K01', 5100.0), ('E01', 'L-2', 'K02', 81000.0),
  ('E02', 'L-3', 'K04', 1000.0), ('E03', 'L,4 "x"', 'K01', 150.0), ('E03', 'L-5', 'K02', 50000.0);
INSERT INTO LIB VALUES ('E01', 'L-1', '2024-01-10', 100.0, 0.0, 'X'), ('E01', 'L-2', '2024-01-12', 300.0, 50.0, 'X'),
  ('E03', 'L-5', '2024-01-20', 200.0, 0.0, '');
