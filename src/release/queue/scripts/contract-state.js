window.hvUploader.contractSubmissionState()
