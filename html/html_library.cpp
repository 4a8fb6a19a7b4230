// Anchor for the HTML converter library while its modules are being added.
