#!/bin/sh
# Makes the clips of the media suite: one second of a test picture and a
# tone, as H.264/AAC in MP4 and as VP8/Opus in WebM, and the sound of each
# alone, a few kilobytes each. They are committed; this records how they were
# made (Debian's ffmpeg).
set -eu
cd "$(dirname "$0")"
picture="testsrc=size=160x120:rate=10:duration=1"
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$picture" \
  -f lavfi -i "sine=frequency=440:duration=1:sample_rate=22050" \
  -c:v libx264 -profile:v baseline -pix_fmt yuv420p -preset veryslow -crf 40 -g 10 \
  -c:a aac -b:a 24k -ac 1 -movflags +faststart -shortest -map_metadata -1 \
  -fflags +bitexact -flags:v +bitexact -flags:a +bitexact clip.mp4
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$picture" \
  -f lavfi -i "sine=frequency=440:duration=1:sample_rate=48000" \
  -c:v libvpx -b:v 50k -crf 40 -c:a libopus -b:a 24k -ac 1 -shortest -map_metadata -1 \
  -fflags +bitexact -flags:v +bitexact -flags:a +bitexact clip.webm
# The sound of each alone, which plays only through its decoder.
ffmpeg -hide_banner -loglevel error -y -i clip.mp4 -vn -c:a copy -map_metadata -1 \
  -fflags +bitexact sound.m4a
ffmpeg -hide_banner -loglevel error -y -i clip.webm -vn -c:a copy -map_metadata -1 \
  -fflags +bitexact sound.webm
