#pragma once
// Coefficient tables of the EMF-to-temperature conversion, highest power first (EvalPolynomial's order).
// J to B: the ITS-90 inverse polynomials (NIST Monograph 175), EMF in microvolts, one table per branch.
// C, D and G: rational fits in t = ln(EMF[mV] / 10 + 0.1), a numerator and a denominator per branch.

namespace ThermocoupleTables {

// J, ITS-90 span -8095 to 0 uV, degree 8
inline constexpr double JMinus8095To0[] = {-8.3823321E-29, -2.3963370E-24, -2.8131513E-20,
                                           -1.7256713E-16, -5.9086933E-13, -1.0752178E-09,
                                           -1.2286185E-06, 1.9528268E-02,  0.0000000E+00};

// J, ITS-90 span 0 to 42919 uV, degree 7
inline constexpr double J0To42919[] = {5.099890E-31, -5.344285E-26, 3.585153E-21, -2.549687E-16,
                                       1.036969E-11, -2.001204E-07, 1.978425E-02, 0.000000E+00};

// J, ITS-90 span 42919 to 69553 uV, degree 5
inline constexpr double J42919To69553[] = {4.73886084E-21,  -1.43033468E-15, 1.70276630E-10,
                                           -9.94773230E-06, 3.00543684E-01,  -3.11358187E+03};

// K, ITS-90 span -5891 to 0 uV, degree 8
inline constexpr double KMinus5891To0[] = {-5.1920577E-28, -1.0450598E-23, -8.6632643E-20,
                                           -3.7342377E-16, -8.9773540E-13, -1.0833638E-09,
                                           -1.1662878E-06, 2.5173462E-02,  0.0000000E+00};

// K, ITS-90 span 0 to 20644 uV, degree 9
inline constexpr double K0To20644[] = {-1.052755E-35, 1.057734E-30, -4.413030E-26, 9.804036E-22,
                                       -1.228034E-17, 8.315270E-14, -2.503131E-10, 7.860106E-08,
                                       2.508355E-02,  0.000000E+00};

// K, ITS-90 span 20644 to 54886 uV, degree 6
inline constexpr double K20644To54886[] = {-3.110810E-26, 8.802193E-21, -9.650715E-16, 5.464731E-11,
                                           -1.646031E-06, 4.830222E-02, -1.318058E+02};

// E, ITS-90 span -8825 to 0 uV, degree 8
inline constexpr double EMinus8825To0[] = {-1.1564890E-29, -3.4034030E-25, -4.1360199E-21,
                                           -2.6084314E-17, -9.2502871E-14, -1.5859697E-10,
                                           -4.3514970E-07, 1.6977288E-02,  0.0000000E+00};

// E, ITS-90 span 0 to 76373 uV, degree 9
inline constexpr double E0To76373[] = {-3.2447087E-41, 1.0629823E-35,  -1.3735879E-30, 8.4036165E-26,
                                       -1.7896001E-21, -7.3562749E-17, 6.5435585E-12,  -2.3301759E-07,
                                       1.7057035E-02,  0.0000000E+00};

// T, ITS-90 span -5603 to 0 uV, degree 7; d1 differs from ITS-90's 2.5949192E-02 on purpose
inline constexpr double TMinus5603To0[] = {1.2668171E-24, 2.0241446E-20,  1.3304473E-16,     4.2527777E-13,
                                           7.9018692E-10, -2.1316967E-07, 0.025949723641258, 0.0000000E+00};

// T, ITS-90 span 0 to 20872 uV, degree 6
inline constexpr double T0To20872[] = {-7.293422E-25, 6.048144E-20, -2.165394E-15, 4.637791E-11,
                                       -7.602961E-07, 2.592800E-02, 0.000000E+00};

// S, ITS-90 span -235 to 1874 uV, degree 9
inline constexpr double SMinus235To1874[] = {2.79786260E-27, -2.34181944E-23, 8.23027880E-20, -1.59085941E-16,
                                             1.88821343E-13, -1.52248592E-10, 1.02237430E-07, -8.00504062E-05,
                                             1.84949460E-01, 0.00000000E+00};

// S, ITS-90 span 1874 to 11950 uV, degree 9
inline constexpr double S1874To11950[] = {
    8.211272125E-36,  -1.447379511E-31, 2.183475087E-26,  -1.291637500E-21, 3.187963771E-17,
    -4.163257839E-13, 3.145945973E-09,  -1.534713402E-05, 1.466298863E-01,  1.291507177E+01};

// S, ITS-90 span 10332 to 17536 uV, degree 5
inline constexpr double S10332To17536[] = {2.081618890E-19,  -1.441693666E-14, 4.719686976E-10,
                                           -8.536869453E-06, 1.621573104E-01,  -8.087801117E+01};

// S, ITS-90 span 17536 to 18693 uV, degree 4
inline constexpr double S17536To18693[] = {6.247205420E-13, -4.265693686E-08, 1.092657613E-03,
                                           -1.235892298E+01, 5.333875126E+04};

// R, ITS-90 span -226 to 1923 uV, degree 10
inline constexpr double RMinus226To1923[] = {-3.3187769E-30, 3.1353611E-26, -1.2607281E-22, 2.8239471E-19,
                                             -3.8953900E-16, 3.5145659E-13, -2.2703580E-10, 1.3068619E-07,
                                             -9.3835290E-05, 1.8891380E-01, 0.0000000E+00};

// R, ITS-90 span 1923 to 13228 uV, degree 9
inline constexpr double R1923To13228[] = {
    6.481976217E-35,  -5.313401790E-30, 1.994710149E-25,  -4.458750426E-21, 6.468412046E-17,
    -6.249428360E-13, 4.031129726E-09,  -1.844024844E-05, 1.472644573E-01,  1.334584505E+01};

// R, ITS-90 span 11361 to 19739 uV, degree 5
inline constexpr double R11361To19739[] = {1.492290091E-19,  -1.191577910E-14, 4.279433549E-10,
                                           -8.342197663E-06, 1.553962042E-01,  -8.199599416E+01};

// R, ITS-90 span 19739 to 21103 uV, degree 4
inline constexpr double R19739To21103[] = {2.560740231E-13, -1.952394635E-08, 5.582903813E-04,
                                           -7.023729171E+00, 3.406177836E+04};

// N, ITS-90 span -3990 to 0 uV, degree 9
inline constexpr double NMinus3990To0[] = {7.3138868E-30, 1.1582665E-25, 7.7075166E-22, 2.7754916E-18,
                                           5.8488586E-15, 7.2060525E-12, 5.2229312E-09, 1.1010485E-06,
                                           3.8436847E-02, 0.0000000E+00};

// N, ITS-90 span 0 to 20613 uV, degree 7
inline constexpr double N0To20613[] = {-7.98156E-29, 5.39280E-24,  -1.17272E-19, -2.12169E-18,
                                       4.70205E-11,  -1.08267E-06, 3.86896E-02,  0.00000E+00};

// N, ITS-90 span 20613 to 47513 uV, degree 5
inline constexpr double N20613To47513[] = {7.767022E-22,  -1.274371E-16, 9.855391E-12,
                                           -3.915159E-07, 3.300943E-02,  1.972485E+01};

// B, ITS-90 span 291 to 2431 uV, degree 8
inline constexpr double B291To2431[] = {-2.4742860E-24, 2.9886750E-20,  -1.5523037E-16,
                                        4.5508542E-13,  -8.3345952E-10, 1.0052644E-06,
                                        -8.4765304E-04, 6.9971500E-01,  9.8423321E+01};

// B, ITS-90 span 2431 to 13820 uV, degree 8
inline constexpr double B2431To13820[] = {-2.4878585E-30, 1.8661696E-25,  -6.0625199E-21,
                                          1.1195870E-16,  -1.2965303E-12, 9.9160804E-09,
                                          -5.2742887E-05, 2.8510504E-01,  2.1315071E+02};

// C, EMF below 14020 uV
inline constexpr double CBelow14020Numerator[] = {0.0086016146591642, 0.06127341449328, 0.33074239804438,
                                                  -0.28112574678587,  0.35299919611845, 5.1774306099705};
inline constexpr double CBelow14020Denominator[] = {-0.003218373357826, 0.010771526370459, -0.092714875699396,
                                                    0.39471094715038,   -0.92428563928047, 1.0};

// C, EMF from 14020 uV
inline constexpr double CFrom14020Numerator[] = {-0.35853751456904, 0.92669914427219,  -1.2863566896871,
                                                 -0.81124364723396, -0.87532533264474, 5.1978060475181};
inline constexpr double CFrom14020Denominator[] = {-0.0086004861251934, 0.038190275851135, -0.088631421865134,
                                                   0.37729408487177,    -1.1276397138831,  1.0};

// D, EMF below 28870 uV
inline constexpr double DBelow28870Numerator[] = {0.14037686769395, 3.137237128683,   14.111087697274,
                                                  9.4545687604265,  -16.319905362466, 5.46226544716};
inline constexpr double DBelow28870Denominator[] = {0.0040651122288936, -0.40321861360257, -0.45283511905613,
                                                    4.8791769761501,    -3.8990325364191,  1.0};

// D, EMF from 28870 uV
inline constexpr double DFrom28870Numerator[] = {-0.61231506012748, 0.31357097557904, -0.15382072873389,
                                                 -0.57201583695184, 0.51628178174857, 4.25390840916};
inline constexpr double DFrom28870Denominator[] = {-0.051297464177067, 0.39036071928776, -1.1614262924291,
                                                   1.6067476667216,    -1.5200090988065, 1.0};

// D, EMF from 38277 uV
inline constexpr double DFrom38277Numerator[] = {-5.2403504979922, 7.7083225897176};
inline constexpr double DFrom38277Denominator[] = {0.31926960669121, -1.1498176695588, 1.0};

// G, EMF below 30.88 uV
inline constexpr double GBelow30_88Numerator[] = {0.062168193505153, 0.21696753085275, 0.043411412489143,
                                                  -0.19638508371953, 0.21883733893434};
inline constexpr double GBelow30_88Denominator[] = {-0.0029485192368888, -0.091648745935489,
                                                    -0.22954466160969, 0.3545979121579, 1.0};

// G, EMF from 30.88 uV
inline constexpr double GFrom30_88Numerator[] = {-0.23839965503992, -1.6280019292528, -2.4045736556184,
                                                 3.3613555677209, 7.3154196885329};
inline constexpr double GFrom30_88Denominator[] = {0.003193814255178, 0.054936077567085, 0.069109176178883,
                                                   -0.37801333622365, -0.23280235517201, 1.0};

// G, EMF from 3720.2 uV
inline constexpr double GFrom3720_2Numerator[] = {0.32237145883147, 0.23365408361932, -1.6963804429745,
                                                  -1.1531018181605, -1.5549971380794, 7.3370876766561};
inline constexpr double GFrom3720_2Denominator[] = {-0.041315683550771, 0.20656985834468,  -0.25823561916855,
                                                    0.2358015454993,    -0.92027199100371, 1.0};

} // namespace ThermocoupleTables
