// Device id, name and user-agent text (to be built).
