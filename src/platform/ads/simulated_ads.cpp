// The simulated backend arrives with its own change.
