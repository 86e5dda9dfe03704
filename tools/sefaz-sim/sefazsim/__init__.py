"""Local simulator of the tax administration's MDF-e web services (tests and demonstrations only)."""
