"""Loopback fake of the video service: worlds of entry, API domains and danmaku servers."""
