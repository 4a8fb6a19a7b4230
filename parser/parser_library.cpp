// Anchor for the OneNote reader library while its modules are being added.
