# Writes a text file for Windows readers: the lines of IN with CR LF ends, into OUT.
#   cmake -DIN=<file> -DOUT=<file> -P windows-text.cmake
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
