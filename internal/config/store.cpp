// state.json store (to be built).
