#!/bin/sh
# Runs vorn in the current terminal.
exec "$1"
