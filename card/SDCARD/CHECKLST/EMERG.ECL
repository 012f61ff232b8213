EMERGENCY PROCEDURES
ENGINE FAILURE AFTER TAKE-OFF
  AIRSPEED ................... BEST GLIDE
  LAND ....................... STRAIGHT AHEAD
  MIXTURE .................... IDLE CUT-OFF
  FUEL SELECTOR .............. OFF
  IGNITION AND MASTER ........ OFF
ENGINE FAILURE IN FLIGHT
  AIRSPEED ................... BEST GLIDE
  LANDING FIELD .............. CHOOSE
  FUEL SELECTOR .............. BOTH
  MIXTURE .................... RICH
  CARBURETTOR HEAT ........... ON
  MAGNETOS ................... BOTH
  RESTART .................... ATTEMPT
  NO RESTART ................. MAYDAY, 7700
ENGINE FIRE IN FLIGHT
  MIXTURE .................... IDLE CUT-OFF
  FUEL SELECTOR .............. OFF
  MASTER SWITCH .............. OFF
  CABIN HEAT AND AIR ......... OFF
  AIRSPEED ................... 100 KT
  FORCED LANDING ............. EXECUTE
ELECTRICAL FAILURE
  ALTERNATOR SWITCH .......... OFF THEN ON
  NON-ESSENTIAL LOADS ........ OFF
  LAND ....................... SOON AS PRACTICAL
