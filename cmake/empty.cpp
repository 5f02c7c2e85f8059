// Placeholder for a folder whose classes have not been written yet.
