FernwrightDB = { game = { project = 2, version = '1.15.1' }, probe = { projectID = 2 } }
QuillmarkDB = { game = { project = '18' }, probe = { projectID = nil } }
