# Copies the page IN to OUT with the program it loads named PROGRAM (qagame for the game).
file(READ ${IN} text)
string(REPLACE "qagame.js" "${PROGRAM}.js" text "${text}")
file(WRITE ${OUT} "${text}")
