# Turns a UTF-8 CSV file written in plain text into the stored text form
# that the string fields of the tables hold: ї -> "#", Ї -> "°", є -> ї,
# Є -> Ї, І -> Ў, і -> ў, ’ -> "$92", ` -> "$91", ' -> "$27", each step
# replacing every occurrence, in this order. Numbers, dates and the header
# row hold none of these characters and pass unchanged.
#
#   cmake -DIN=plain.csv -DOUT=stored.csv -P storedtext.cmake
if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "storedtext.cmake: IN and OUT must be given")
endif()
file(READ "${IN}" text)
foreach(pair IN ITEMS "ї|#" "Ї|°" "є|ї" "Є|Ї" "І|Ў" "і|ў" "’|$92" "`|$91" "'|$27")
  string(FIND "${pair}" "|" bar)
  string(SUBSTRING "${pair}" 0 ${bar} from)
  math(EXPR rest "${bar} + 1")
  string(SUBSTRING "${pair}" ${rest} -1 to)
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
file(WRITE "${OUT}" "${text}")
