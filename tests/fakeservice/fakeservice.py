#!/usr/bin/env python3
# Placeholder: the real fake service replaces this.
import sys
sys.exit(0)
