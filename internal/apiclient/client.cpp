// Service client (to be built).
