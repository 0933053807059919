"""The interface generator: the description's model, checksums and one module per back end."""
