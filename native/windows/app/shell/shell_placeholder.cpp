// GUI shell (to be built).
