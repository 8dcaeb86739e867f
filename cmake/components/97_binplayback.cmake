# Tests of the real player binary: playing a folder of songs, the volumes, fade-in, A-B repeat
# and song speed, auto-next without a gap, heard at the PulseAudio null sink.
orlina_binary_test(playback_test)
orlina_binary_test(volume_features_test)
orlina_binary_test(volume_agreement_test)
orlina_binary_test(section_speed_test)
orlina_binary_test(playlist_order_test)
orlina_binary_test(gapless_test)
